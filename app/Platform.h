#pragma once
// What the form models need of the desktop, behind one interface: message
// boxes, file and folder dialogs, opening a file or folder with the desktop's
// default program, shutting the computer down, and telling the desktop how a
// merge goes (a notice when it ends, its progress on the task bar). The
// windows get a Qt implementation, the tests a scripted one; nothing here
// shows anything by itself.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TMsgIcon { None, Information, Warning, Error, Question };
enum class TMsgAnswer { Ok, Cancel, Yes, No };

// One entry of a file dialog's type list: the text shown and its masks
// ("*.avi", "*.*").
struct TFileFilter {
  std::string Description;
  std::vector<std::string> Masks;
  bool operator==(const TFileFilter &) const = default;
};

// How an open-file dialog is shown.
struct TOpenDialogRequest {
  std::string Name;  // the dialog's name on the form ("OpenDialog1")
  std::vector<TFileFilter> Filters;
  int FilterIndex = 0;  // the entry selected when the dialog opens
  bool MultiSelect = false;
  bool FileMustExist = true;
};

class TPlatform {
 public:
  virtual ~TPlatform() = default;

  // Shows a modal message box and returns the button pressed (closing the
  // box counts as its last button: Ok, Cancel or No).
  virtual TMsgAnswer MessageBox(const std::string &text, const std::string &caption,
                                TMsgButtons buttons, TMsgIcon icon) = 0;
  // Shows an open-file dialog; the chosen paths in the order the dialog gives
  // them, at most one without MultiSelect, none when cancelled.
  virtual std::vector<std::string> OpenFiles(const TOpenDialogRequest &dialog) = 0;
  // Shows a folder chooser; the folder, or nothing when cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string &title) = 0;
  // Opens a file or folder with the desktop's default program; false when
  // that could not be started.
  virtual bool ShellOpen(const std::string &target) = 0;
  // Powers the computer off at once; false when the request was refused.
  virtual bool Shutdown() = 0;

  // Whether one of the program's windows is the active one (a program
  // without windows: always). Callable from any thread.
  virtual bool WindowIsActive() const { return true; }
  // A desktop notice with a title and a text; nothing where the desktop has
  // no notice service. Callable from any thread, returns at once.
  virtual void Notify(const std::string &title, const std::string &text) {
    (void)title;
    (void)text;
  }
  // The program's progress on its task bar entry, 0 to 100; a negative
  // value takes it away. Callable from any thread, returns at once.
  virtual void ShowTaskProgress(int percent) { (void)percent; }
};

}  // namespace velmora
