// The toolkit's image codec: every texture file the toolkit loads is a Targa image.
#pragma once

#include <CEGUI/ImageCodec.h>

class RenaiImageCodec : public CEGUI::ImageCodec
{
public:
    // The toolkit reports a failed load as this identifier followed by
    // " failed to load image '<file>'.".
    static constexpr const char* theIdentifier =
        "OpenGLTexture::loadFromFile - internal Targa loader";

    RenaiImageCodec();

    CEGUI::Texture* load(const CEGUI::RawDataContainer& data, CEGUI::Texture* result) override;
};
