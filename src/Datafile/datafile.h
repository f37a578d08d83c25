// The resource data-file layer: media library start-up, the media folder for the screen
// resolution, the main resource datafile, paper-doll datafiles, and typed lookups by object name
// (main datafile first, then the level-of-detail cache of lod.h). Handles are opaque and owned by
// the layer unless a function says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

struct DfObject;  // one datafile object (picture, sample or raw bytes)
struct DfBitmapTag;
struct DfSampleTag;
using DfBitmap = DfBitmapTag*;
using DfSample = DfSampleTag*;
using DfRawData = const std::uint8_t*;

using DfTraceHandler = int (*)(const char* text);
using DfLoadCallback = void (*)(DfObject* object, void* user);
// Where the layer's own warnings and errors go (level 0 error, 1 warning, 2 info); stderr by default.
using DfLogFunction = void (*)(int level, const char* text);

constexpr int DF_CHARACTER_SLOTS = 64;
constexpr int DF_OUTFIT_SLOTS = 3;

// Life cycle.
void DfRegisterTraceHandler(DfTraceHandler handler);
void DfSetLogFunction(DfLogFunction function);
// The password every datafile load uses; the build setting unless replaced (tests use their own).
void DfSetPassword(const char* password);
int DfInit(void* context, int resolution);
// The list of datafiles with the CRC-32 and size of each ("%08x SIZE PATH" lines, paths as the
// layer opens them), written by the content build. Once it is loaded, every datafile is checked
// against it before its first load: a needed one that fails is an error (level 0), a cache file a
// warning. Null forgets the list. -1 when the file cannot be read or is malformed.
int DfLoadChecksums(const char* path);
int DfLoadMain(DfLoadCallback callback, void* user);
void DfUnloadMain();
void DfCleanup();

// The media folder chosen by DfInit ("datafiles/media/high", ...; empty before the first success).
const char* DfGetMediaFolder();
bool DfIsAudioDisabled();
float DfGetBitmapScaleX();
float DfGetBitmapScaleY();
float DfPaperdollGetScaleX();
float DfPaperdollGetScaleY();

// Paper-doll datafiles, one slot per character datafile index and outfit.
int DfPaperdollLoad(int character, int outfit);
void DfPaperdollUnload(int character, int outfit);
int DfPaperdollIsLoaded(int character, int outfit);
// A paper-doll picture as a loaded slot holds it: each picture is packed (DfPackPixels, rows
// contiguous, 3 or 4 bytes a pixel) as the datafile is read, so a doll's frames never all sit in memory
// unpacked. The bytes belong to the slot until it is unloaded; null when the picture could not be
// packed (a depth other than 3 or 4 bytes, or no memory). The datafile's path and the picture's
// name, for a message about bytes found damaged when they are unpacked, live as long.
struct DfPackedPicture
{
    int width = 0;
    int height = 0;
    int depth = 0;  // bytes per pixel
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    const char* datafile = nullptr;
    const char* name = nullptr;  // the caller's
};
DfPackedPicture DfFindPaperdollPicture(int character, int outfit, const char* name);
// The packed form of pixels: raw deflate at its fastest level, without a header or a checksum
// (summing the pixels took a third of the time of packing and of unpacking them). The most bytes
// packing that many can take.
std::size_t DfPackBound(std::size_t size);
// Packs into packed (at least DfPackBound(size) bytes); the bytes written, 0 on failure.
std::size_t DfPackPixels(const std::uint8_t* pixels, std::size_t size, std::uint8_t* packed);
// What unpacking checks of a picture kept as its PNG file: every sum, or, for bytes as
// DfFindPaperdollPicture gave them (each chunk summed whole at load), the pixels' own checksum
// and what decoding needs.
enum class DfPackedChecks
{
    All,
    SummedAtLoad
};
// Unpacks into pixels, which must take exactly what was packed; false on damaged bytes or another
// size. A doll picture stored as an 8-bit RGBA PNG is packed as its file bytes (the load decodes
// nothing), which unpack here the same way. Safe on any thread.
bool DfUnpackPixels(const std::uint8_t* packed, std::size_t size, std::uint8_t* pixels,
                    std::size_t pixelsSize, DfPackedChecks checks = DfPackedChecks::All);

// Lookup: the main datafile, then the level-of-detail cache; an unknown name is fatal.
DfObject* DfFindObject(const char* name);
// Whether DfFindObject would find the name.
bool DfHasObject(const char* name);

DfBitmap DfFindBitmap(const char* name);
int DfBitmapGetWidth(DfBitmap bitmap);
int DfBitmapGetHeight(DfBitmap bitmap);
int DfBitmapGetDepth(DfBitmap bitmap);
std::uint8_t* DfBitmapGetData(DfBitmap bitmap);
void DfBitmapBlit(DfBitmap dst, int dx, int dy, DfBitmap src, int sx, int sy, int w, int h);

DfSample DfFindSample(const char* name);
void DfSamplePlay(DfSample sample, int volume);
void DfSamplePlayLoop(DfSample sample, int volume);
void DfSampleStop(DfSample sample);
void DfSampleSetVolume(DfSample sample, int volume);
void DfSampleSetVolumeLoop(DfSample sample, int volume);
double DfSampleGetLength(DfSample sample);

// The object's bytes, not copied: valid while the object is loaded; never freed or modified.
DfRawData DfFindRawData(const char* name, std::size_t* sizeOut);
