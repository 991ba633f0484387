/*
 * Keeps the phone's files as a tree of owned nodes and copies it from and to a host folder by
 * recursion. A folder's map owns its children under their names and each child points back to its
 * parent, so a node's name exists only as a map key and NameOf has to search for it. AddChild,
 * Move and Remove keep map and parent pointer in step. A FileNode pointer survives a Move, but not
 * the removal of its node or a new Load.
 */
#include "sim/file_tree.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace phonesim {
namespace fs = std::filesystem;

namespace {

// Marks an empty folder in an image (version control keeps no empty folders); never part of the phone's files.
constexpr const char* kKeepMarker = ".keep";

std::string Lower(std::string s) {
  // Changes ASCII letters only, whatever the locale; the bytes of multi-byte UTF-8 characters pass
  // unchanged.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::time_t FileTime(const fs::path& p) {
  std::error_code ec;
  auto t = fs::last_write_time(p, ec);
  // An unreadable time becomes 0, which SaveFolder takes as no time to restore.
  if (ec) return 0;
  auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
}

bool LoadFolder(const fs::path& dir, FileNode* node, std::string* error) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    // The image is the phone's own file system: a name no host may create on the phone
    // (a backslash, a control character) is listed as it is, as a broken or hostile phone
    // would list it.
    if (name == kKeepMarker) continue;
    if (entry.is_directory()) {
      FileNode* child = FileTree::AddChild(node, name, true);
      // Replaces the present time that AddChild has stamped.
      child->modified = FileTime(entry.path());
      if (!LoadFolder(entry.path(), child, error)) return false;
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      FileNode* child = FileTree::AddChild(node, name, false);
      child->data.assign(std::istreambuf_iterator<char>(in), {});
      child->modified = FileTime(entry.path());
    }
  }
  if (ec) {
    *error = "cannot read " + dir.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool SaveFolder(const fs::path& dir, const FileNode* node, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (node->children.empty()) std::ofstream(dir / kKeepMarker);  // keeps the empty folder under version control
  for (const auto& [name, child] : node->children) {
    fs::path p = dir / name;
    if (child->folder) {
      if (!SaveFolder(p, child.get(), error)) return false;
    } else {
      std::ofstream out(p, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(child->data.data()), static_cast<std::streamsize>(child->data.size()));
      if (!out) {
        *error = "cannot write " + p.string();
        return false;
      }
    }
    // Set after the contents are written, since writing a file or filling a folder would renew its
    // time.
    if (child->modified) {
      auto sys = std::chrono::system_clock::from_time_t(child->modified);
      fs::last_write_time(p, std::chrono::file_clock::from_sys(sys), ec);
    }
  }
  return true;
}

uint64_t Used(const FileNode* node) {
  uint64_t total = node->data.size();
  for (const auto& [name, child] : node->children) total += Used(child.get());
  return total;
}

void FormatFolder(FileNode* node) {
  for (auto it = node->children.begin(); it != node->children.end();) {
    if (it->second->folder) {
      FormatFolder(it->second.get());
      ++it;
    } else {
      // erase returns the next valid iterator, so only the folder branch has to step forward
      // itself.
      it = node->children.erase(it);
    }
  }
}

}  // namespace

bool IsValidFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  // Read as unsigned, UTF-8 bytes from 0x80 up stay clear of the control range; as signed char
  // they would compare below 0x20.
  for (unsigned char c : name)
    if (c < 0x20 || c == '/' || c == '\\') return false;
  return true;
}

FileTree::FileTree() : root_(std::make_unique<FileNode>()) { root_->folder = true; }

bool FileTree::Load(const std::string& dir, std::string* error) {
  // The old tree is freed here, so pointers into it must not be used afterwards.
  root_ = std::make_unique<FileNode>();
  root_->folder = true;
  if (!fs::is_directory(dir)) return true;  // an image without files has an empty file system
  return LoadFolder(dir, root_.get(), error);
}

bool FileTree::Save(const std::string& dir, std::string* error) const {
  std::error_code ec;
  // Clearing the folder first keeps files deleted or renamed on the phone from coming back at the
  // next Load.
  fs::remove_all(dir, ec);
  return SaveFolder(dir, root_.get(), error);
}

FileNode* FileTree::Find(FileNode* folder, const std::string& name) {
  if (!folder || !folder->folder) return nullptr;
  auto it = folder->children.find(name);
  // An exact match wins, which matters when an image holds both "A.txt" and "a.txt"; otherwise the
  // first match in map order is taken.
  if (it != folder->children.end()) return it->second.get();
  std::string low = Lower(name);
  for (auto& [n, child] : folder->children)
    if (Lower(n) == low) return child.get();
  return nullptr;
}

std::string FileTree::NameOf(const FileNode* node) {
  if (!node->parent) return "";
  for (const auto& [n, child] : node->parent->children)
    if (child.get() == node) return n;
  return "";
}

FileNode* FileTree::Resolve(const std::string& path) {
  FileNode* node = root_.get();
  size_t pos = 0;
  while (node && pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    // "/a//b" goes from the root to a and then b. A missing part leaves node null and ends the
    // loop; an empty path gives the root.
    if (!part.empty()) node = Find(node, part);
    pos = slash + 1;
  }
  return node;
}

FileNode* FileTree::AddChild(FileNode* folder, const std::string& name, bool is_folder) {
  auto node = std::make_unique<FileNode>();
  node->folder = is_folder;
  node->parent = folder;
  node->modified = std::time(nullptr);
  FileNode* raw = node.get();
  // Assigning frees a child already stored under this exact name, so the OBEX handlers look for
  // one first.
  folder->children[name] = std::move(node);
  return raw;
}

void FileTree::Remove(FileNode* node) {
  if (!node->parent) return;
  node->parent->children.erase(NameOf(node));
}

void FileTree::Move(FileNode* node, FileNode* folder, const std::string& name) {
  FileNode* old_parent = node->parent;
  auto it = old_parent->children.find(NameOf(node));
  // Ownership is lifted out before the erase, which would otherwise free the node. Erasing before
  // inserting also lets a rename work within one folder. The node must have a parent, so the root
  // cannot be moved.
  std::unique_ptr<FileNode> owned = std::move(it->second);
  old_parent->children.erase(it);
  owned->parent = folder;
  folder->children[name] = std::move(owned);
}

uint64_t FileTree::UsedBytes() const { return Used(root_.get()); }

void FileTree::Format() { FormatFolder(root_.get()); }

}  // namespace phonesim
