// layering_check SOURCE_ROOT LAYERS_FILE: checks that every include of the
// source tree points down its layers.
//
// LAYERS_FILE lists the folders of the tree lowest first, one a line ("#"
// starts a comment; "NAME/..." stands for NAME and every folder under it).
// A .h or .cc file may include files of its own folder and of the folders
// listed before its own, never of a folder listed after it: within a
// subsystem (a folder's first name) that keeps its folders in their layers,
// across subsystems it keeps a lower subsystem from reaching a higher one.
// Every folder that holds a .h or .cc file must be listed and every listed
// folder must hold one, so that the table stays the tree's.
//
// Only quoted includes that name a file of the tree count (from the source
// root, or beside the including file); hidden folders and build trees
// (folders with a CMakeCache.txt) are not read. Prints one line per
// problem, naming the file and line, the include and the rule it breaks;
// exits 1 when there is one, 2 when the arguments or the table are wrong.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layers {
  std::map<std::string, int> folders;                // exact folders
  std::vector<std::pair<std::string, int>> trees;    // NAME/... entries
};

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::optional<Layers> ReadLayers(const fs::path& path) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << path.string() << ": cannot be read\n";
    return std::nullopt;
  }
  Layers layers;
  int rank = 0;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const bool tree = line.size() > 4 && line.ends_with("/...");
    const std::string folder = tree ? line.substr(0, line.size() - 4) : line;
    if (folder.front() == '/' || folder.back() == '/' || folder.find(' ') != std::string::npos) {
      std::cerr << path.string() << ":" << number << ": not a folder of the source root: " << line << "\n";
      return std::nullopt;
    }
    if (tree) {
      layers.trees.emplace_back(folder, rank++);
    } else if (!layers.folders.emplace(folder, rank++).second) {
      std::cerr << path.string() << ":" << number << ": " << folder << " is listed twice\n";
      return std::nullopt;
    }
  }
  return layers;
}

std::optional<int> RankOf(const Layers& layers, const std::string& folder) {
  if (const auto found = layers.folders.find(folder); found != layers.folders.end()) return found->second;
  for (const auto& [top, rank] : layers.trees) {
    if (folder == top || folder.starts_with(top + "/")) return rank;
  }
  return std::nullopt;
}

std::string SubsystemOf(const std::string& folder) { return folder.substr(0, folder.find('/')); }

std::string FolderOf(const std::string& file) {
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// Every .h and .cc file under `root`, as paths relative to it.
std::vector<std::string> SourceFiles(const fs::path& root) {
  std::vector<std::string> files;
  for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
    const fs::path& path = entry->path();
    if (entry->is_directory()) {
      if (path.filename().string().starts_with(".") || fs::exists(path / "CMakeCache.txt")) {
        entry.disable_recursion_pending();
      }
      continue;
    }
    if (!entry->is_regular_file()) continue;
    const std::string extension = path.extension().string();
    if (extension == ".h" || extension == ".cc") files.push_back(fs::relative(path, root).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The file of the tree an include names, or nothing.
std::optional<std::string> Resolve(const fs::path& root, const std::string& includer, const std::string& spelled) {
  if (fs::is_regular_file(root / spelled)) return fs::path(spelled).lexically_normal().generic_string();
  const fs::path beside = (fs::path(FolderOf(includer)) / spelled).lexically_normal();
  if (fs::is_regular_file(root / beside)) return beside.generic_string();
  return std::nullopt;
}

// The file named by a quoted include on `line`, or nothing.
std::optional<std::string> QuotedInclude(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return std::nullopt;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return std::nullopt;
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line[at] != '"') return std::nullopt;
  const size_t end = line.find('"', at + 1);
  if (end == std::string::npos) return std::nullopt;
  return line.substr(at + 1, end - at - 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: layering_check SOURCE_ROOT LAYERS_FILE\n";
    return 2;
  }
  const fs::path root = argv[1];
  const std::optional<Layers> layers = ReadLayers(argv[2]);
  if (!layers) return 2;
  // The table as the messages name it: from the source root when it lies there.
  std::string table = fs::relative(argv[2], root).generic_string();
  if (table.empty() || table.starts_with("..")) table = argv[2];

  int problems = 0;
  const std::vector<std::string> files = SourceFiles(root);
  std::set<std::string> folders;
  for (const std::string& file : files) folders.insert(FolderOf(file));
  for (const std::string& folder : folders) {
    if (!RankOf(*layers, folder)) {
      std::cout << folder << "/: holds sources but is not listed in " << table << "\n";
      ++problems;
    }
  }
  for (const auto& [folder, rank] : layers->folders) {
    if (!folders.contains(folder)) {
      std::cout << folder << ": listed in " << table << " but holds no .h or .cc file\n";
      ++problems;
    }
  }

  for (const std::string& file : files) {
    const std::string folder = FolderOf(file);
    const std::optional<int> rank = RankOf(*layers, folder);
    if (!rank) continue;
    std::ifstream in(root / file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::optional<std::string> spelled = QuotedInclude(line);
      if (!spelled) continue;
      const std::optional<std::string> target = Resolve(root, file, *spelled);
      if (!target) continue;
      const std::string targetFolder = FolderOf(*target);
      const std::optional<int> targetRank = RankOf(*layers, targetFolder);
      if (!targetRank || targetFolder == folder || *targetRank <= *rank) continue;
      std::cout << file << ":" << number << ": includes \"" << *spelled << "\", but ";
      if (SubsystemOf(folder) == SubsystemOf(targetFolder)) {
        std::cout << targetFolder << "/ sits above " << folder << "/ in the layers of " << SubsystemOf(folder);
      } else {
        std::cout << "subsystem " << SubsystemOf(targetFolder) << " (" << targetFolder << "/) sits above subsystem "
                  << SubsystemOf(folder) << " (" << folder << "/)";
      }
      std::cout << " (" << table << ")\n";
      ++problems;
    }
  }
  if (problems != 0) {
    std::cout << problems << " layering problem(s) in " << files.size() << " files\n";
    return 1;
  }
  std::cout << "layering: " << files.size() << " files, every include points down its layers\n";
  return 0;
}
