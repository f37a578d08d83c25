/*
 * Covers the finished picture with a black rectangle whose opacity follows a level moved one step
 * per tick. Starting a fade sets the level and holds the engine busy; Tick moves the level past
 * its end, releases the hold and leaves a stored callback pending until the engine is idle. After
 * a fade out the callback also waits for Draw to have put up one black frame, so Tick and Draw
 * both have to run for it to come.
 */
#include "Main/screenfader.h"

#include "Main/config.h"
#include "Main/engine.h"
#include "Main/logger.h"

#include <GL/gl.h>

RenaiScreenFader::RenaiScreenFader()
{
    RegisterDestructor(10);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiScreenFader initialized.");
}

RenaiScreenFader::~RenaiScreenFader()
{
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiScreenFader deinitialized.");
}

void RenaiScreenFader::SetCompletionCallback(Callback fn, void* data)
{
    myCallback = fn;
    myCallbackData = data;
}

void RenaiScreenFader::ForgetCallbackData(void* data)
{
    if (myCallback == nullptr || myCallbackData != data)
        return;
    myCallback = nullptr;
    myCallbackData = nullptr;
    if (myState == STATE_CALLBACK_PENDING)
        myState = STATE_IDLE;
}

void RenaiScreenFader::Reset()
{
    // The callback goes before Finish, which would otherwise leave it pending.
    myCallback = nullptr;
    myCallbackData = nullptr;
    myBlackFramePending = false;
    Finish();
}

void RenaiScreenFader::FadeIn(bool instant)
{
    // An instant fade starts at its end level, so the next tick oversteps it and ends the fade the
    // normal way.
    Start(STATE_FADING_IN, instant ? 1.0f : 0.0f, "Fade in.");
}

void RenaiScreenFader::FadeOut(bool instant)
{
    Start(STATE_FADING_OUT, instant ? 0.0f : 1.0f, "Fade out.");
}

void RenaiScreenFader::Start(int state, float level, const char* message)
{
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "%s", message);
    // A fade started while another runs takes over its busy count instead of adding one, so only
    // one count is ever held and the one finish releases it.
    myBusy.Hold();
    // A new fade owes no black frame: one finished at full level would otherwise wait for it for
    // good, as only a frame below full level draws it.
    myBlackFramePending = false;
    myState = state;
    myLevel = level;
}

void RenaiScreenFader::Finish()
{
    // Released before the callback waits: Tick runs it once the engine is idle, which this fade's
    // own hold would prevent.
    myBusy.Release();
    myState = myCallback != nullptr ? STATE_CALLBACK_PENDING : STATE_IDLE;
}

void RenaiScreenFader::Tick()
{
    switch (myState)
    {
    case STATE_FADING_OUT:
        myLevel -= mySpeed;
        if (myLevel >= 0.0f)
            return;
        myLevel = 0.0f;
        myBlackFramePending = true;
        Finish();
        return;
    case STATE_FADING_IN:
        myLevel += mySpeed;
        if (myLevel <= 1.0f)
            return;
        // Exactly 1, as Draw and IsFaded compare for equality.
        myLevel = 1.0f;
        Finish();
        return;
    case STATE_CALLBACK_PENDING:
    {
        if (myBlackFramePending || RenaiEngine::GetSingleton()->IsBusy())
            return;
        // Taken out and cleared before the call, so a callback that starts another fade or stores
        // a new callback keeps what it set.
        const Callback fn = myCallback;
        void* const data = myCallbackData;
        myCallback = nullptr;
        myCallbackData = nullptr;
        myState = STATE_IDLE;
        if (fn != nullptr)
            fn(data);
        return;
    }
    default:
        return;
    }
}

void RenaiScreenFader::Draw()
{
    if (myLevel == 1.0f)
        return;
    const GLfloat w = static_cast<GLfloat>(RenaiConfig::GetSingleton()->GetInt("ScreenWidth"));
    const GLfloat h = static_cast<GLfloat>(RenaiConfig::GetSingleton()->GetInt("ScreenHeight"));
    const GLfloat vertices[8] = {0.0f, 0.0f, w, 0.0f, 0.0f, h, w, h};

    glColor4f(0.0f, 0.0f, 0.0f, 1.0f - myLevel);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    myBlackFramePending = false;
}
