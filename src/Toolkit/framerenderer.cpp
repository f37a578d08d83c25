#include "Toolkit/framerenderer.h"

#include "Toolkit/frameclip.h"
#include "Toolkit/imagecodec.h"
#include "Toolkit/targa.h"

#include <CEGUI/RendererModules/OpenGL/GL.h>
#include <CEGUI/RendererModules/OpenGL/GLGeometryBuffer.h>
#include <CEGUI/RendererModules/OpenGL/Texture.h>
#include <CEGUI/DataContainer.h>
#include <CEGUI/Exceptions.h>
#include <CEGUI/Logger.h>
#include <CEGUI/RenderEffect.h>
#include <CEGUI/ResourceProvider.h>
#include <CEGUI/System.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
struct ScissorBox
{
    GLint left, bottom, right, top;

    bool IsEmpty() const { return right <= left || top <= bottom; }
};

// A texture made from a picture file that holds only the picture's size until first drawn. The
// size, the area an image cuts from it and its texel scaling are what a loaded picture gives, so
// layouts and images work the same before the picture is in.
class FilePictureTexture : public CEGUI::OpenGLTexture
{
public:
    FilePictureTexture(CEGUI::OpenGLRendererBase& owner, const CEGUI::String& name,
                       const CEGUI::String& filename, const CEGUI::String& resourceGroup)
        : OpenGLTexture(owner, name), myFilename(filename), myResourceGroup(resourceGroup)
    {
        // The whole file is checked as the start-up load checked it; a broken one still fails
        // the imageset now.
        CEGUI::ResourceProvider& provider = *CEGUI::System::getSingleton().getResourceProvider();
        CEGUI::RawDataContainer file;
        provider.loadRawDataContainer(filename, file, resourceGroup);
        unsigned width = 0;
        unsigned height = 0;
        const bool read = TargaReadSize(file.getDataPtr(), file.getSize(), width, height);
        provider.unloadRawDataContainer(file);
        if (!read)
            CEGUI_THROW(RendererException(CEGUI::String(RenaiImageCodec::theIdentifier) +
                                          " failed to load image '" + filename + "'."));
        const CEGUI::Sizef size(static_cast<float>(width), static_cast<float>(height));
        d_size = d_owner.getAdjustedTextureSize(size);
        d_dataSize = size;
        updateCachedScaleValues();
    }

    void Load()
    {
        if (!myPending)
            return;
        myPending = false;
        try
        {
            OpenGLTexture::loadFromFile(myFilename, myResourceGroup);
            return;
        }
        catch (const CEGUI::Exception& e)
        {
            if (CEGUI::Logger* log = CEGUI::Logger::getSingletonPtr())
                log->logEvent("Could not load the picture '" + myFilename + "' of texture '" +
                                  getName() + "': " + e.getMessage() + " It draws nothing.",
                              CEGUI::Errors);
        }
        // One transparent texel: every image of the picture keeps its size and draws nothing.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, d_ogltexture);
        const GLubyte clear[4] = {0, 0, 0, 0};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }

    // A picture given explicitly replaces the one still waiting.
    void loadFromFile(const CEGUI::String& filename, const CEGUI::String& resourceGroup) override
    {
        myPending = false;
        OpenGLTexture::loadFromFile(filename, resourceGroup);
    }

    void loadFromMemory(const void* buffer, const CEGUI::Sizef& size, PixelFormat format) override
    {
        myPending = false;
        OpenGLTexture::loadFromMemory(buffer, size, format);
    }

private:
    const CEGUI::String myFilename;
    const CEGUI::String myResourceGroup;
    bool myPending = true;
};

class FrameGeometryBuffer : public CEGUI::OpenGLGeometryBuffer
{
public:
    explicit FrameGeometryBuffer(CEGUI::OpenGLRenderer& owner) : OpenGLGeometryBuffer(owner) {}

    // Every draw of an image names its texture here before it adds its vertices; the texture
    // already active was loaded when it became so (a glyph after another asks nothing).
    void setActiveTexture(CEGUI::Texture* texture) override
    {
        if (texture != nullptr && texture != d_activeTexture)
            RenaiLoadPendingPicture(*texture);
        OpenGLGeometryBuffer::setActiveTexture(texture);
    }

    void appendGeometry(const CEGUI::Vertex* const vertices, CEGUI::uint count) override
    {
        myBoundsValid = false;
        OpenGLGeometryBuffer::appendGeometry(vertices, count);
    }

    void appendVertex(const CEGUI::Vertex& vertex) override { appendGeometry(&vertex, 1); }

    void reset() override
    {
        myBoundsValid = false;
        OpenGLGeometryBuffer::reset();
    }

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
        // A batch whose vertices lie wholly outside its scissor is not given to GL: every draw
        // costs the software renderer time, and memory until the frame is out, however little of
        // it shows. Only in a flat buffer that is not turned are the vertices where the
        // translation puts them.
        const bool placed = d_effect == nullptr && d_translation.d_z == 0.0f &&
                            d_rotation == CEGUI::Quaternion::IDENTITY;
        if (placed)
            UpdateBounds();
        myBoxes.clear();
        for (size_t i = 0; i < d_batches.size(); ++i)
        {
            const ScissorBox& scissor = d_batches[i].clip ? clipped : unclipped;
            bool reaches = true;
            if (placed && myBounds[i].flat)
            {
                // Whole pixels around the vertices, and one more for a filtered edge.
                const VertexBounds& bounds = myBounds[i];
                const float left = bounds.left + d_translation.d_x;
                const float right = bounds.right + d_translation.d_x;
                const float bottom = viewHeight - (bounds.bottom + d_translation.d_y);
                const float top = viewHeight - (bounds.top + d_translation.d_y);
                const ScissorBox covered{
                    std::max(scissor.left, static_cast<GLint>(std::floor(left)) - 1),
                    std::max(scissor.bottom, static_cast<GLint>(std::floor(bottom)) - 1),
                    std::min(scissor.right, static_cast<GLint>(std::ceil(right)) + 1),
                    std::min(scissor.top, static_cast<GLint>(std::ceil(top)) + 1)};
                reaches = !covered.IsEmpty();
            }
            myBoxes.push_back(reaches ? scissor : ScissorBox{0, 0, 0, 0});
        }
        const auto boxOf = [&](const BatchInfo& batch) -> const ScissorBox& {
            return myBoxes[static_cast<size_t>(&batch - d_batches.data())];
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

private:
    // Where a batch's vertices lie, in the buffer's own coordinates; flat when all lie at z 0.
    struct VertexBounds
    {
        float left, top, right, bottom;
        bool flat;
    };

    void UpdateBounds() const
    {
        if (myBoundsValid && myBounds.size() == d_batches.size())
            return;
        myBounds.clear();
        size_t first = 0;
        for (const BatchInfo& batch : d_batches)
        {
            VertexBounds bounds{0.0f, 0.0f, 0.0f, 0.0f, batch.vertexCount > 0};
            for (size_t v = first; v < first + batch.vertexCount; ++v)
            {
                const float* position = d_vertices[v].position;
                if (v == first)
                {
                    bounds.left = bounds.right = position[0];
                    bounds.top = bounds.bottom = position[1];
                }
                bounds.left = std::min(bounds.left, position[0]);
                bounds.right = std::max(bounds.right, position[0]);
                bounds.top = std::min(bounds.top, position[1]);
                bounds.bottom = std::max(bounds.bottom, position[1]);
                bounds.flat = bounds.flat && position[2] == 0.0f;
            }
            myBounds.push_back(bounds);
            first += batch.vertexCount;
        }
        myBoundsValid = true;
    }

    mutable std::vector<VertexBounds> myBounds;
    mutable bool myBoundsValid = false;
    mutable std::vector<ScissorBox> myBoxes;
};
}  // namespace

RenaiFrameRenderer& RenaiFrameRenderer::Create(const CEGUI::Sizef& displaySize,
                                               bool deferFilePictures)
{
    return *new RenaiFrameRenderer(displaySize, deferFilePictures);
}

RenaiFrameRenderer::RenaiFrameRenderer(const CEGUI::Sizef& displaySize, bool deferFilePictures)
    : OpenGLRenderer(displaySize, TTT_NONE), myDeferFilePictures(deferFilePictures)
{}

CEGUI::Texture& RenaiFrameRenderer::createTexture(const CEGUI::String& name,
                                                  const CEGUI::String& filename,
                                                  const CEGUI::String& resourceGroup)
{
    if (!myDeferFilePictures)
        return OpenGLRendererBase::createTexture(name, filename, resourceGroup);
    if (d_textures.find(name) != d_textures.end())
        CEGUI_THROW(
            CEGUI::AlreadyExistsException("A texture named '" + name + "' already exists."));
    auto* texture = new FilePictureTexture(*this, name, filename, resourceGroup);
    d_textures[name] = texture;
    logTextureCreation(name);
    return *texture;
}

CEGUI::OpenGLGeometryBufferBase* RenaiFrameRenderer::createGeometryBuffer_impl()
{
    return new FrameGeometryBuffer(*this);
}

void RenaiLoadPendingPicture(const CEGUI::Texture& texture)
{
    // Only ever made by the renderer, never const itself.
    if (const auto* picture = dynamic_cast<const FilePictureTexture*>(&texture))
        const_cast<FilePictureTexture*>(picture)->Load();
}
