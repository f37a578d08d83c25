/*
 * Builds the mouth movement of a spoken line and plays it back entry by entry. GenerateFromText
 * scans the text one vowel group at a time, turns the measured counts into ticks and appends
 * entries; buffers and files supply ready-made ones. They all go through AddFrame, which merges
 * equal neighbours, and end with Reset on success. A player then alternates GetCurrentFrame and
 * Advance until the former returns -1.
 */
#include "FlipBook/flipbook.h"

#include "Utilities/assertion.h"

#include <cctype>
#include <cstdlib>
#include <new>

namespace {
int DefaultRand()
{
    return std::rand();
}

// Shared by all books in the process, so replacing it affects each later text generation.
FlipBook::RandFunction theRand = DefaultRand;

// count × unit in single precision, truncated, kept as a 16-bit tick count.
std::uint16_t Ticks(int count, float unit)
{
    // At a rate of 60 the unit is about 1.2, so a count of 3 gives 3.6 and is cut to 3 ticks.
    return static_cast<std::uint16_t>(static_cast<int>(static_cast<float>(count) * unit));
}

bool IsSpace(char c)
{
    // The cast matters because isspace is undefined for negative values, which a signed char holds
    // for bytes above 127.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
}  // namespace

void FlipBook::SetRandFunction(RandFunction function)
{
    theRand = function != nullptr ? function : DefaultRand;
}

// myFrames has to be declared before myPosition, since members are initialised in that order and
// end() needs a finished list.
FlipBook::FlipBook() : myPosition(myFrames.end())
{}

FlipBook::~FlipBook()
{
    for (FlipBookFrame* frame : myFrames)
        delete frame;
}

int FlipBook::AddFrame(std::uint16_t frame, std::uint16_t duration)
{
    FlipBookFrame* record = new (std::nothrow) FlipBookFrame(frame, duration);
    if (record == nullptr)
        return -1;
    AddFrame(record);
    return 0;
}

void FlipBook::AddFrame(FlipBookFrame* record)
{
    // Frame 2 for 5 ticks followed by frame 2 for 3 becomes one entry of 8. The sum is kept in 16
    // bits and wraps beyond 65535.
    if (!myFrames.empty() && myFrames.back()->myFrame == record->myFrame)
    {
        myFrames.back()->myDuration =
            static_cast<std::uint16_t>(myFrames.back()->myDuration + record->myDuration);
        // The record was handed over, so it is freed here; callers must not touch it after the
        // call.
        delete record;
        return;
    }
    // Appending to an empty list leaves end() valid, so a cursor at the end stays at the end.
    myFrames.push_back(record);
}

const char* FlipBook::NextChar(const char* text)
{
    RENAI_ASSERT(text);
    if (text[0] != '\\')
        return text;
    const std::size_t length = text[1] == 'C' ? 8 : 2;
    for (std::size_t i = 1; i < length; ++i)
    {
        // A line may end in a lone backslash or a cut-short colour: those read as plain text.
        if (text[i] == '\0')
            return text;
    }
    return text + length;
}

bool FlipBook::IsPunctuation(char c)
{
    return c == '.' || c == ',' || c == '?' || c == '!';
}

bool FlipBook::IsVowel(char c)
{
    switch (c)
    {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
    case 'y':
    case 'A':
    case 'E':
    case 'I':
    case 'O':
    case 'U':
    case 'Y':
        return true;
    default:
        return false;
    }
}

bool FlipBook::IsTrailingE(const char* text)
{
    // The e in "the cat" is silent, but the one in "time." is not, because a full stop is not
    // white space.
    return (text[0] == 'e' || text[0] == 'E') && (text[1] == '\0' || IsSpace(text[1]));
}

const char* FlipBook::DistanceToNextOpenFromText(const char* text, int rate, int* pause,
                                                 int* consonants, int* vowels, int* open)
{
    *pause = 0;
    *consonants = 0;
    *vowels = 0;
    *open = 2;
    const char* p = NextChar(text);
    const int spacePause = static_cast<int>(static_cast<float>(rate) * 0.05f);
    const int punctuationPause = static_cast<int>(static_cast<float>(rate) * 0.15f);

    // Lead-in: pauses take the largest single one, never the sum.
    for (;;)
    {
        // Consonants after the last vowel group end here and add no entries.
        if (*p == '\0')
            return nullptr;
        if (IsPunctuation(*p) && punctuationPause > *pause)
            *pause = punctuationPause;
        if (IsSpace(*p) && spacePause > *pause)
            *pause = spacePause;
        if (IsVowel(*p) && !IsTrailingE(p))
            break;
        // Whatever is not a sounded vowel counts, including spaces, punctuation and a silent e.
        ++*consonants;
        p = NextChar(p + 1);
    }

    // The vowel group; a trailing e inside it counts as a vowel.
    for (;;)
    {
        if (*p == 'o' || *p == 'O')
            *open = 3;
        if (!IsVowel(*p))
            return p;
        ++*vowels;
        p = NextChar(p + 1);
        // The end of the text still returns a position, so the caller plays this last group; the
        // next scan then gives null.
        if (*p == '\0')
            return p;
    }
}

void FlipBook::GenerateFromText(const char* text, int rate)
{
    const float unit = static_cast<float>(rate) * 0.02f;
    const std::uint16_t step = static_cast<std::uint16_t>(static_cast<int>(unit));
    int previous = 0;
    int pause = 0, consonants = 0, vowels = 0, open = 0;
    const char* p = DistanceToNextOpenFromText(text, rate, &pause, &consonants, &vowels, &open);
    // For "hello" at rate 60 the first scan finds one consonant and one vowel with open 2. The
    // mouth stays at 0 for 2 ticks, at 1 for 1 and at 2 for 3, counting the first closing step.
    // The second scan finds "ll" and an o, which opens to 3.
    while (p != nullptr)
    {
        if (pause != 0)
            AddFrame(0, Ticks(pause, unit));
        AddFrame(static_cast<std::uint16_t>(previous), Ticks(consonants, unit));
        for (int i = previous; i <= open; ++i)
            AddFrame(static_cast<std::uint16_t>(i), step);
        AddFrame(static_cast<std::uint16_t>(open), Ticks(vowels, unit));
        // Gives 1 or 2 as the resting shape, never above open, so the closing loop runs at least
        // once. A replacement function must not return negative numbers, or the range is lost.
        previous = theRand() % 2 + 1;
        for (int i = open; i >= previous; --i)
            AddFrame(static_cast<std::uint16_t>(i), step);
        p = DistanceToNextOpenFromText(p, rate, &pause, &consonants, &vowels, &open);
    }
    // Appending does not move a cursor that stands at the end, so without this a new book would
    // look finished.
    Reset();
}

void FlipBook::GenerateFromBuffer(const std::uint8_t* buffer, std::size_t buflen)
{
    RENAI_ASSERT((buflen % sizeof(FlipBookFrame)) == 0);
    const std::uint8_t* p = buffer;
    // 12 bytes hold three records, though merging may leave fewer entries.
    for (std::size_t i = 0; i < buflen / sizeof(FlipBookFrame); ++i)
    {
        FlipBookFrame* frame = new (std::nothrow) FlipBookFrame();
        RENAI_ASSERT(frame);
        p = frame->CreateFromBuffer(p);
        AddFrame(frame);
    }
    Reset();
}

int FlipBook::GetCurrentFrame(std::uint16_t* frame, std::uint16_t* duration) const
{
    if (myPosition == myFrames.end())
        return -1;
    *frame = (*myPosition)->myFrame;
    *duration = (*myPosition)->myDuration;
    return 0;
}

void FlipBook::Advance()
{
    // Stepping past the end of a list is undefined, so a finished book stays finished.
    if (myPosition != myFrames.end())
        ++myPosition;
}

void FlipBook::Reset()
{
    myPosition = myFrames.begin();
}

std::uint16_t FlipBook::GetDuration() const
{
    std::uint16_t sum = 0;
    for (const FlipBookFrame* frame : myFrames)
        sum = static_cast<std::uint16_t>(sum + frame->myDuration);
    return sum;
}

int FlipBook::SaveToFile(const char* path) const
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return -1;
    for (const FlipBookFrame* frame : myFrames)
    {
        if (frame->Write(file) != 0)
        {
            std::fclose(file);
            return -1;
        }
    }
    // Buffered data may reach the disk only on closing, so a failure here also means the file is
    // incomplete.
    return std::fclose(file) == 0 ? 0 : -1;
}

int FlipBook::LoadFromFile(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return -1;
    for (;;)
    {
        FlipBookFrame record;
        if (record.Read(file) != 0)
        {
            // Read returns -1 both at the end and on an error; only the stream's error flag tells
            // them apart. After an error the entries already added stay.
            if (std::ferror(file) != 0)
            {
                std::fclose(file);
                return -1;
            }
            break;  // the end, or a trailing part of a record
        }
        // The book needs a heap copy it can own, as the local record ends with each pass.
        AddFrame(new FlipBookFrame(record));
    }
    Reset();
    std::fclose(file);
    return 0;
}
