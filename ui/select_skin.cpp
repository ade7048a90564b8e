#include "ui/select_skin.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "imgui.h"
#include "platform/window.h"
#include "ui/dark_mode.h"

namespace {

// folder + "/" + name without doubling a separator the folder ends with.
std::string join(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// What the list shows for a skin folder: a relative one after its first
// component (the base, "skin/blue" shows "blue"), an absolute one whole, so
// that "/tmp/skins/blue" is not shown as "tmp/skins/blue".
std::string shown_name(const std::string& folder) {
  if (!folder.empty() && folder[0] == '/') return folder;
  const size_t first = folder.find('/');
  return first == std::string::npos ? folder : folder.substr(first + 1);
}

}  // namespace

bool ssSelectSkin::Open(const std::string& current_skin) {
  entries_.clear();
  selected_ = -1;
  std::string skin = current_skin;
  while (skin.size() > 1 && skin.back() == '/') skin.pop_back();
  const size_t slash = skin.find_last_of('/');
  base_ = slash == std::string::npos ? skin : slash == 0 ? std::string("/") : skin.substr(0, slash);
  folders_.clear();
  const bool ok = AddSkinFolders(0, base_);
  // The list is alphabetical; each entry keeps its folder.
  std::vector<size_t> order(entries_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [this](size_t a, size_t b) { return entries_[a] < entries_[b]; });
  std::vector<std::string> e, f;
  for (size_t i : order) {
    e.push_back(entries_[i]);
    f.push_back(folders_[i]);
  }
  entries_.swap(e);
  folders_.swap(f);
  return ok;
}

bool ssSelectSkin::AddSkinFolders(int depth, const std::string& folder) {
  if (depth > 1) return false;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.empty() || name == "." || name == "..") continue;
    const std::string path = join(folder, name);
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      AddSkinFolders(depth + 1, path);
    } else if (depth == 1 && name == "skin.cfg") {
      // Listed by the folder's path after its first separator.
      entries_.push_back(shown_name(folder));
      folders_.push_back(folder);
      found = true;
      break;
    } else if (depth == 0 && name == "skin.cfg") {
      // A base folder that is itself a skin stops the scan there.
      entries_.push_back(shown_name(folder));
      folders_.push_back(folder);
      break;
    }
  }
  closedir(dir);
  (void)found;
  return true;
}

std::string ssSelectSkin::FolderFor(int index) const {
  // The folder where the scan found the entry's "skin.cfg" (rebuilding it
  // from the shown text would double the base's inner components).
  if (index < 0 || index >= static_cast<int>(folders_.size())) return {};
  return folders_[static_cast<size_t>(index)];
}

std::string ssSelectSkin::DrawModal() {
  std::string chosen;
  if (open_requested_) {
    ImGui::OpenPopup("Select a skin");
    open_requested_ = false;
    visible_ = true;
    ssDarkMode::Instance().ApplyToWindow(plat::main_window());
  }
  const int dark_colours = ssPushDarkDialogColours();
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(260, 220), ImGuiCond_Appearing);
  if (ImGui::BeginPopupModal("Select a skin", nullptr, ImGuiWindowFlags_NoResize)) {
    bool ok = false;
    if (ImGui::BeginListBox("##skins", ImVec2(-1, -30))) {
      for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
        if (ImGui::Selectable(entries_[static_cast<size_t>(i)].c_str(), selected_ == i,
                              ImGuiSelectableFlags_AllowDoubleClick)) {
          selected_ = i;
          if (ImGui::IsMouseDoubleClicked(0)) ok = true;
        }
      }
      ImGui::EndListBox();
    }
    ok |= ImGui::Button("OK", ImVec2(80, 0)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel", ImVec2(80, 0)) ||
                        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    // OK with nothing selected keeps the dialog open.
    if (ok && selected_ >= 0) {
      chosen = FolderFor(selected_);
      ImGui::CloseCurrentPopup();
      visible_ = false;
    } else if (cancel) {
      ImGui::CloseCurrentPopup();
      visible_ = false;
    }
    ImGui::EndPopup();
  } else {
    visible_ = false;
  }
  if (dark_colours) ImGui::PopStyleColor(dark_colours);
  return chosen;
}
