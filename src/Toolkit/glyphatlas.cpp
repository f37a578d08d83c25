#include "Toolkit/glyphatlas.h"

#include "Toolkit/texture.h"

#include <CEGUI/PropertyHelper.h>
#include <CEGUI/RendererModules/OpenGL/GL.h>
#include <CEGUI/Renderer.h>
#include <CEGUI/System.h>

#include <algorithm>

namespace RenaiGlyphAtlas {
namespace {

struct Page
{
    CEGUI::Texture* texture;  // owned through the renderer
    unsigned size;
    // Where the next glyph goes, and the bottom of the shelf it is on (padding included).
    unsigned x = thePadding;
    unsigned y = thePadding;
    unsigned shelfBottom = thePadding;
};

struct Atlas
{
    CEGUI::Renderer* renderer = nullptr;  // the pages', not owned
    std::vector<Page> pages;
    int holds = 0;
    unsigned long serial = 0;  // names stay unique across the renderer's whole life
};

Atlas theAtlas;

// Glyphs are white with their coverage in alpha, so an OpenGL page keeps two channels, half the
// memory of RGBA: the renderer's RGBA uploads and read-backs convert, white and alpha unchanged.
// The page starts transparent. False for a texture of another renderer.
bool StoreAsLuminanceAlpha(const CEGUI::Texture& texture, unsigned size)
{
    const GLuint name = OpenGLTextureName(texture);
    if (name == 0)
        return false;
    const std::vector<GLubyte> clear(static_cast<size_t>(size) * size * 2, 0);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8_ALPHA8, static_cast<GLsizei>(size),
                 static_cast<GLsizei>(size), 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, clear.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return true;
}

Page& NewPage(unsigned width, unsigned height)
{
    if (theAtlas.pages.empty())
        theAtlas.renderer = CEGUI::System::getSingleton().getRenderer();
    const unsigned size = NextPowerOfTwo(static_cast<float>(
        std::max({thePageSize, width + 2 * thePadding, height + 2 * thePadding})));
    CEGUI::Texture& texture = createTexture(
        *theAtlas.renderer,
        "RenaiGlyphAtlas/" + CEGUI::PropertyHelper<unsigned long>::toString(theAtlas.serial++),
        static_cast<float>(size));
    // A new texture's content is undefined; every texel no glyph covers must be transparent.
    if (!StoreAsLuminanceAlpha(texture, size))
    {
        const std::vector<CEGUI::argb_t> clear(static_cast<size_t>(size) * size, 0);
        texture.blitFromMemory(
            clear.data(), CEGUI::Rectf(0, 0, static_cast<float>(size), static_cast<float>(size)));
    }
    theAtlas.pages.push_back(Page{&texture, size});
    return theAtlas.pages.back();
}

// The glyph's top-left corner on the page, or false when it does not fit.
bool Fit(Page& page, unsigned width, unsigned height, unsigned* x, unsigned* y)
{
    unsigned left = page.x;
    unsigned top = page.y;
    if (left + width + thePadding > page.size)
    {
        left = thePadding;
        top = page.shelfBottom;
    }
    const unsigned bottom = top + height + thePadding;
    if (bottom > page.size)
        return false;
    page.x = left + width + thePadding;
    page.y = top;
    page.shelfBottom = std::max(page.shelfBottom, bottom);
    *x = left;
    *y = top;
    return true;
}

}  // namespace

Hold::Hold()
{
    ++theAtlas.holds;
}

Hold::~Hold()
{
    if (--theAtlas.holds > 0)
        return;
    for (const Page& page : theAtlas.pages)
        theAtlas.renderer->destroyTexture(*page.texture);
    theAtlas.pages.clear();
    theAtlas.renderer = nullptr;
}

Place Add(const CEGUI::argb_t* pixels, unsigned width, unsigned height)
{
    if (theAtlas.pages.empty())
        NewPage(width, height);
    Page* page = &theAtlas.pages.back();
    if (width == 0 || height == 0)
    {
        const CEGUI::Vector2f at(static_cast<float>(page->x), static_cast<float>(page->y));
        return Place{page->texture, CEGUI::Rectf(at, at)};
    }
    unsigned x = 0;
    unsigned y = 0;
    if (!Fit(*page, width, height, &x, &y))
    {
        page = &NewPage(width, height);
        Fit(*page, width, height, &x, &y);
    }
    const CEGUI::Rectf area(static_cast<float>(x), static_cast<float>(y),
                            static_cast<float>(x + width), static_cast<float>(y + height));
    page->texture->blitFromMemory(pixels, area);
    return Place{page->texture, area};
}

std::vector<const CEGUI::Texture*> Pages()
{
    std::vector<const CEGUI::Texture*> textures;
    for (const Page& page : theAtlas.pages)
        textures.push_back(page.texture);
    return textures;
}

}  // namespace RenaiGlyphAtlas
