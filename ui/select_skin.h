// The skin selector: lists the skin folders beside the current one (every
// sub-folder of its parent that holds a "skin.cfg") and switches to the one
// chosen. Shown as a modal list in the main window.
#pragma once

#include <string>
#include <vector>

class ssSelectSkin {
 public:
  // Fills the list for the current skin folder; true when the base folder
  // could be read.
  bool Open(const std::string& current_skin);
  const std::string& base() const { return base_; }
  // Alphabetical, as the list shows them.
  const std::vector<std::string>& entries() const { return entries_; }
  // The folder the entry at index stands for; empty for no valid index.
  std::string FolderFor(int index) const;

  // Draws the dialog on the window's Dear ImGui frame while it is open;
  // returns the chosen folder once (empty otherwise).
  std::string DrawModal();
  void Show() { open_requested_ = true; }
  bool visible() const { return visible_; }

 private:
  bool AddSkinFolders(int depth, const std::string& folder);

  std::string base_;
  std::vector<std::string> entries_;
  std::vector<std::string> folders_;  // the full folder of each entry
  int selected_ = -1;
  bool open_requested_ = false;
  bool visible_ = false;
};
