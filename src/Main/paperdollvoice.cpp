#include "Main/paperdollvoice.h"

// Stand-in until the audio manager exists: no voice is ever heard, so the mouths follow the text.
bool RenaiPaperDollVoiceIsAudible()
{
    return false;
}

void RenaiPaperDollPlayVoice(const char* voice)
{}
