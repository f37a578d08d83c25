// Targa images as the toolkit's codec decodes them for every texture.
#include "Toolkit/targa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TargaImage image;
    TargaDecode(data, size, image);
    return 0;
}
