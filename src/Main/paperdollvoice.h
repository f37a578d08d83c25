// What a paper doll asks of the audio manager for a spoken line: whether a voice would be heard
// (no mute, voice and master volume above 0) and playing it.
#pragma once

bool RenaiPaperDollVoiceIsAudible();
void RenaiPaperDollPlayVoice(const char* voice);
