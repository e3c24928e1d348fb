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

// Why the desktop did not open a file, folder or address after it had
// started to.
enum class TOpenRefusal {
  NoProgram,  // no program is set up to open it (no browser, no file manager)
  Missing,    // it does not exist
  Failed,     // the program that opens it failed
};
using TOpenRefused = std::function<void(TOpenRefusal)>;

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
  // ShellOpen that also hears how it ended: when the desktop refuses the
  // target after it started (it finds no program for it, or that program
  // fails), `refused` is called on the GUI thread, possibly after this has
  // returned. False, and `refused` never called, when the opening could not
  // be started at all. By default only the start is known.
  virtual bool ShellOpenWatched(const std::string &target, TOpenRefused refused) {
    (void)refused;
    return ShellOpen(target);
  }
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
