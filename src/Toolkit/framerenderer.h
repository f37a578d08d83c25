// The toolkit's OpenGL renderer for a game that draws its frames by area. While the client has set
// a frame clip (frameclip.h), every geometry buffer draws each batch inside its own clip cut to
// the frame's, batches without a clip inside the frame's, and a buffer cut to nothing draws
// nothing at all. Without a clip it draws as the toolkit's own renderer does.
#pragma once

#include <CEGUI/RendererModules/OpenGL/GLRenderer.h>

class RenaiFrameRenderer : public CEGUI::OpenGLRenderer
{
public:
    // Destroyed as the toolkit's own: CEGUI::OpenGLRenderer::destroy.
    static RenaiFrameRenderer& Create(const CEGUI::Sizef& displaySize);

protected:
    CEGUI::OpenGLGeometryBufferBase* createGeometryBuffer_impl() override;

private:
    explicit RenaiFrameRenderer(const CEGUI::Sizef& displaySize);
};
