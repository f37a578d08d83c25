// Starting and stopping the widget toolkit the way the game uses it: our image codec, the
// TinyXML parser, the escape-aware text parser as the default, and our window classes and
// static text renderer registered with the toolkit.
#pragma once

#include <CEGUI/String.h>
#include <CEGUI/TplWindowFactory.h>
#include <CEGUI/WindowFactoryManager.h>

namespace CEGUI {
class Renderer;
class ResourceProvider;
class System;
}  // namespace CEGUI

CEGUI::System& RenaiToolkitStart(CEGUI::Renderer& renderer, CEGUI::ResourceProvider* provider,
                                 const CEGUI::String& logFile);
// Destroys the toolkit system (not the renderer nor the provider).
void RenaiToolkitStop();

// Makes the window class T (with its WidgetTypeName) known to the window factory, once.
template <typename T>
void RenaiRegisterWindowType()
{
    CEGUI::WindowFactoryManager& factories = CEGUI::WindowFactoryManager::getSingleton();
    if (!factories.isFactoryPresent(T::WidgetTypeName))
    {
        factories.addFactory<CEGUI::TplWindowFactory<T>>();
    }
}
