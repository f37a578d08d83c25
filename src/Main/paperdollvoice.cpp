/*
 * Tells whether a voice line could be heard now, counting a missing audio manager as silence, and
 * passes voice samples on for playing.
 */
#include "Main/paperdollvoice.h"

#include "Main/audiomanager.h"

bool RenaiPaperDollVoiceIsAudible()
{
    const RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
    return audio != nullptr && !audio->IsMuted() && !audio->GetVolumeVoiceMute() &&
           audio->GetVolumeVoice() > 0 && audio->GetVolumeMaster() > 0;
}

void RenaiPaperDollPlayVoice(const char* voice)
{
    RenaiAudioManager::GetSingleton()->PlayVoiceSample(voice);
}
