/* The floor under the game's frame cost: a bare SDL2/OpenGL program that draws, every 20 ms for a
 * given time, a 1024x768 frame of a clear and N full-screen textured, blended quads (as the game
 * draws a background), then swaps. Run by measure.py under the same Xvfb and llvmpipe.
 * Usage: glfloor QUADS SECONDS */
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    const int quads = argc > 1 ? atoi(argv[1]) : 1;
    const int seconds = argc > 2 ? atoi(argv[2]) : 5;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("glfloor", 0, 0, 1024, 768, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (context == NULL)
        return 1;
    SDL_GL_SetSwapInterval(1);

    static unsigned char pixels[1024 * 1024 * 4];
    for (size_t i = 0; i < sizeof pixels; ++i)
        pixels[i] = (unsigned char)(i * 7);
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1024, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1024, 768, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const GLfloat vertices[8] = {0, 0, 1024, 0, 0, 768, 1024, 768};
    const GLfloat coords[8] = {0, 0, 1, 0, 0, 0.75f, 1, 0.75f};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);

    const Uint32 start = SDL_GetTicks();
    Uint32 next = start;
    while (SDL_GetTicks() - start < (Uint32)seconds * 1000)
    {
        SDL_Event event;
        const Sint32 wait = (Sint32)(next - SDL_GetTicks());
        if (wait > 0 && SDL_WaitEventTimeout(&event, wait))
            continue;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < quads; ++i)
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFlush();
        SDL_GL_SwapWindow(window);
        next += 20;
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
