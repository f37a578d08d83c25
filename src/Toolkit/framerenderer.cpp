#include "Toolkit/framerenderer.h"

#include "Toolkit/frameclip.h"

#include <CEGUI/RendererModules/OpenGL/GL.h>
#include <CEGUI/RendererModules/OpenGL/GLGeometryBuffer.h>
#include <CEGUI/RenderEffect.h>

#include <algorithm>

namespace {
struct ScissorBox
{
    GLint left, bottom, right, top;

    bool IsEmpty() const { return right <= left || top <= bottom; }
};

class FrameGeometryBuffer : public CEGUI::OpenGLGeometryBuffer
{
public:
    explicit FrameGeometryBuffer(CEGUI::OpenGLRenderer& owner) : OpenGLGeometryBuffer(owner) {}

    void draw() const override
    {
        int frame[4];
        if (!RenaiFrameClipBox(frame))
        {
            OpenGLGeometryBuffer::draw();
            return;
        }
        // The box the toolkit's buffer sets for itself, in whole pixels as it rounds them.
        const float viewHeight = d_owner->getActiveViewPort().getHeight();
        const GLint x = static_cast<GLint>(d_clipRect.left());
        const GLint y = static_cast<GLint>(viewHeight - d_clipRect.bottom());
        const GLint w = static_cast<GLint>(d_clipRect.getWidth());
        const GLint h = static_cast<GLint>(d_clipRect.getHeight());
        ScissorBox clipped;
        clipped.left = std::max(x, frame[0]);
        clipped.bottom = std::max(y, frame[1]);
        clipped.right = std::min(x + w, frame[2]);
        clipped.top = std::min(y + h, frame[3]);
        const ScissorBox unclipped{frame[0], frame[1], frame[2], frame[3]};
        const auto boxOf = [&](const BatchInfo& batch) -> const ScissorBox& {
            return batch.clip ? clipped : unclipped;
        };
        // A render effect runs code of ours whatever the batches hold.
        if (d_effect == nullptr &&
            std::all_of(d_batches.begin(), d_batches.end(),
                        [&](const BatchInfo& batch) { return boxOf(batch).IsEmpty(); }))
            return;

        if (!d_matrixValid)
            updateMatrix();
        glMatrixMode(GL_MODELVIEW);
        // The matrix is the toolkit's 4x4 of floats, column by column, as GL takes it.
        glLoadMatrixf(reinterpret_cast<const GLfloat*>(getMatrix()));
        d_owner->setupRenderingBlendMode(d_blendMode);
        glEnable(GL_SCISSOR_TEST);
        const int passes = d_effect != nullptr ? d_effect->getPassCount() : 1;
        for (int pass = 0; pass < passes; ++pass)
        {
            if (d_effect != nullptr)
                d_effect->performPreRenderFunctions(pass);
            size_t first = 0;
            for (const BatchInfo& batch : d_batches)
            {
                const ScissorBox& box = boxOf(batch);
                if (batch.vertexCount > 0 && !box.IsEmpty())
                {
                    glScissor(box.left, box.bottom, box.right - box.left, box.top - box.bottom);
                    glBindTexture(GL_TEXTURE_2D, batch.texture);
                    const GLVertex& vertex = d_vertices[first];
                    glTexCoordPointer(2, GL_FLOAT, sizeof(GLVertex), vertex.tex);
                    glColorPointer(4, GL_FLOAT, sizeof(GLVertex), vertex.colour);
                    glVertexPointer(3, GL_FLOAT, sizeof(GLVertex), vertex.position);
                    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch.vertexCount));
                }
                first += batch.vertexCount;
            }
        }
        if (d_effect != nullptr)
            d_effect->performPostRenderFunctions();
    }
};
}  // namespace

RenaiFrameRenderer& RenaiFrameRenderer::Create(const CEGUI::Sizef& displaySize)
{
    return *new RenaiFrameRenderer(displaySize);
}

RenaiFrameRenderer::RenaiFrameRenderer(const CEGUI::Sizef& displaySize)
    : OpenGLRenderer(displaySize, TTT_NONE)
{}

CEGUI::OpenGLGeometryBufferBase* RenaiFrameRenderer::createGeometryBuffer_impl()
{
    return new FrameGeometryBuffer(*this);
}
