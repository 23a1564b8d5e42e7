// Screenshot scenes: each drives the editor's real windows, with the file of
// the command line open, to one state a person wants to look at. A scene is
// one file in editor/screenshot/scenes/ that registers itself by name:
//   static const TSceneRegistration registration("palette", &Drive);
// The screenshot program calls the scene's function once the main window is
// shown; when the function returns, the program lets the editor run for the
// time asked for and saves the main window.
#pragma once

#include <functional>
#include <map>
#include <string>

using TSceneFunction = std::function<void(const std::string& file)>;

// Every registered scene by name.
std::map<std::string, TSceneFunction>& Scenes();

struct TSceneRegistration {
  TSceneRegistration(const std::string& name, TSceneFunction scene) { Scenes()[name] = std::move(scene); }
};

class TForm;
// The next modal form that the editor shows is given to script, which acts
// on it as a user would (sets its fields, clicks its buttons); a form still
// modal afterwards is cancelled. Without a script every modal form is
// cancelled at once.
void SceneAnswerModal(std::function<void(TForm& form)> script);

// Shows a dialog without waiting for it, over the main window near its
// top-left corner, so that the picture of the main window shows it too.
void SceneShowForm(TForm& form);

// Runs the event loop for the given time, so that windows are shown, painted
// and their timers run while a scene goes on.
void SceneWait(int milliseconds);
