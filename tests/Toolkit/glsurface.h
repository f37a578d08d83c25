// Where the toolkit's GL tests draw: a hidden SDL window with a GL 2.1 context, made once per
// suite, and a framebuffer object, so other windows on the shared display cannot hide pixels.
#pragma once

#include <CEGUI/RendererModules/OpenGL/GL.h>
#include <SDL.h>
#include <gtest/gtest.h>

struct TestGLWindow
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    // Fails the calling test (ASSERT) when SDL cannot make either.
    void Open(const char* title, int width, int height)
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window =
            SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
    }

    void Close()
    {
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        context = nullptr;
        window = nullptr;
        SDL_Quit();
    }
};

// A width x height RGBA framebuffer object, bound once made. Needs GL's entry points loaded (the
// toolkit's renderer loads them).
struct TestFramebuffer
{
    GLuint framebuffer = 0;
    GLuint colour = 0;

    void Create(int width, int height)
    {
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }

    void Delete()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colour);
        framebuffer = colour = 0;
    }
};
