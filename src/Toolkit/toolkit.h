// Starting and stopping the widget toolkit the way the game uses it: our image codec, the
// TinyXML parser, the escape-aware text parser as the default, and our window classes and
// static text renderer registered with the toolkit.
#pragma once

#include <CEGUI/String.h>
#include <CEGUI/TplWindowFactory.h>
#include <CEGUI/WindowFactoryManager.h>

#include <string>

namespace CEGUI {
class Renderer;
class ResourceProvider;
class System;
}  // namespace CEGUI

// The toolkit's log is made new at logFile, never through whatever stood at the name (a link, a
// FIFO, an empty folder give way); where it cannot be made (a folder with something in it) the
// toolkit runs without a log and *logFailure, when given, says why (else it is emptied).
CEGUI::System& RenaiToolkitStart(CEGUI::Renderer& renderer, CEGUI::ResourceProvider* provider,
                                 const CEGUI::String& logFile, std::string* logFailure = nullptr);
// Destroys the toolkit system and its log (not the renderer nor the provider).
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
