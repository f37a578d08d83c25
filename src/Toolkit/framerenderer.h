// The toolkit's OpenGL renderer for a game that draws its frames by area. While the client has set
// a frame clip (frameclip.h), every geometry buffer draws each batch inside its own clip cut to
// the frame's, batches without a clip inside the frame's, and a buffer cut to nothing draws
// nothing at all. Without a clip it draws as the toolkit's own renderer does.
#pragma once

#include <CEGUI/RendererModules/OpenGL/GLRenderer.h>

class RenaiFrameRenderer : public CEGUI::OpenGLRenderer
{
public:
    // Destroyed as the toolkit's own: CEGUI::OpenGLRenderer::destroy. With deferFilePictures a
    // texture made from a file (every imageset's picture) reads only the file's size at once, and
    // decodes and uploads the picture the first time something draws with it.
    static RenaiFrameRenderer& Create(const CEGUI::Sizef& displaySize,
                                      bool deferFilePictures = false);

    using CEGUI::OpenGLRendererBase::createTexture;
    CEGUI::Texture& createTexture(const CEGUI::String& name, const CEGUI::String& filename,
                                  const CEGUI::String& resourceGroup) override;

protected:
    CEGUI::OpenGLGeometryBufferBase* createGeometryBuffer_impl() override;

private:
    RenaiFrameRenderer(const CEGUI::Sizef& displaySize, bool deferFilePictures);

    const bool myDeferFilePictures;
};

// Makes sure a texture whose picture waits for its first draw holds the picture: in the thread
// that draws, with the toolkit's GL context current. A picture that fails to decode is logged once
// and leaves the texture fully transparent. Any other texture is left as it is.
void RenaiLoadPendingPicture(const CEGUI::Texture& texture);
