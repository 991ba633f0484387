// The phone's file system held in memory: folders and files with UTF-8 names, loaded from and saved to a host folder.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace phonesim {

struct FileNode {
  bool folder = false;
  std::vector<uint8_t> data;
  std::time_t modified = 0;
  std::map<std::string, std::unique_ptr<FileNode>> children;  // folders only, by name
  FileNode* parent = nullptr;
};

class FileTree {
 public:
  FileTree();
  // Replaces the tree with the contents of a host folder (names kept as their UTF-8 bytes).
  bool Load(const std::string& dir, std::string* error);
  // Writes the tree to a host folder, replacing what was there.
  bool Save(const std::string& dir, std::string* error) const;

  FileNode* root() { return root_.get(); }
  // Child by name, ignoring ASCII case as the phone's file system does.
  static FileNode* Find(FileNode* folder, const std::string& name);
  static std::string NameOf(const FileNode* node);
  // Looks up a "/"-separated path from the root; empty components are skipped.
  FileNode* Resolve(const std::string& path);
  static FileNode* AddChild(FileNode* folder, const std::string& name, bool is_folder);
  static void Remove(FileNode* node);
  // Moves and renames `node` into `folder` under `name`.
  static void Move(FileNode* node, FileNode* folder, const std::string& name);
  uint64_t UsedBytes() const;
  // Deletes every file, keeping the folders (what a format leaves on the phone).
  void Format();

  uint64_t memory_total = 1024 * 1024;

 private:
  std::unique_ptr<FileNode> root_;
};

// Name validity for the phone's file system: non-empty, no separators or control characters, not "." or "..".
bool IsValidFileName(const std::string& name);

}  // namespace phonesim
