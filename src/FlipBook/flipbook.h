// The timed mouth shapes of one spoken line: an ordered list of entries (frame, ticks) with a
// play cursor, made from the line's text (a syllable rhythm from vowels, consonants, spaces and
// punctuation) or from recorded lip data. Owns its entries. Neighbouring entries never share a
// frame: adding one equal to the last lengthens the last instead.
#pragma once

#include "FlipBook/flipbookframe.h"

#include <cstddef>
#include <cstdint>
#include <list>

class FlipBook
{
public:
    // The random draws of text generation; tests fix them. Null restores std::rand.
    using RandFunction = int (*)();
    static void SetRandFunction(RandFunction function);

    FlipBook();
    virtual ~FlipBook();
    FlipBook(const FlipBook&) = delete;
    FlipBook& operator=(const FlipBook&) = delete;

    // Merges into the last entry or appends; 0, or -1 when no entry could be allocated.
    int AddFrame(std::uint16_t frame, std::uint16_t duration);
    // Takes ownership; the record is deleted when it merges.
    void AddFrame(FlipBookFrame* record);

    // Both append, then rewind the cursor. rate is in ticks per second.
    void GenerateFromText(const char* text, int rate);
    void GenerateFromBuffer(const std::uint8_t* buffer, std::size_t buflen);

    // 0 with the entry under the cursor; -1 (outputs untouched) when the book has run out.
    int GetCurrentFrame(std::uint16_t* frame, std::uint16_t* duration) const;
    void Advance();
    void Reset();
    // Sum of all durations, modulo 65536.
    std::uint16_t GetDuration() const;
    std::size_t GetNumEntries() const { return myFrames.size(); }

    int SaveToFile(const char* path) const;
    // Appends the file's entries; a trailing part of a record is ignored.
    int LoadFromFile(const char* path);

    // Skips one inline escape ("\C" and six characters, or "\" and one); any other position, and
    // an escape cut short by the end of the text, is returned unchanged.
    static const char* NextChar(const char* text);
    static bool IsPunctuation(char c);
    static bool IsVowel(char c);
    // An e followed by the end of the text or white space: silent.
    static bool IsTrailingE(const char* text);
    // One scan step: finds the next vowel group and measures what leads up to it. Returns the
    // position after the group, or null when no group is left.
    static const char* DistanceToNextOpenFromText(const char* text, int rate, int* pause,
                                                  int* consonants, int* vowels, int* open);

private:
    std::list<FlipBookFrame*> myFrames;  // owned, in play order
    std::list<FlipBookFrame*>::const_iterator myPosition;
};
