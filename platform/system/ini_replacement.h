#pragma once
// A new text for a file, put in its place only once all of it is on disk:
// every write is checked, the new file <file>.new synced, closed and renamed
// over the old one, and the folder synced; until then the old file is
// untouched. A save that fails removes its <file>.new. A crash at any moment
// leaves the old file or the new one whole, and perhaps <file>.new, which
// the next save removes before it makes its own afresh. Saves in one folder
// take turns: one that finds another under way fails.
//
// A symbolic link stays and its target, existing or not, gets the new file
// (its <file>.new is beside the target), which keeps the old one's
// permissions (0600 when there was none). What is no regular file, or a file
// nobody may write by its permissions (root included), is not replaced.
#include <cstdint>
#include <string>
#include <string_view>

class IniReplacement {
 public:
  explicit IniReplacement(const std::string& path);
  ~IniReplacement();  // removes a new file of its own that has not replaced the old one
  IniReplacement(const IniReplacement&) = delete;
  IniReplacement& operator=(const IniReplacement&) = delete;

  int Old() const { return failure_.empty() ? old_ : -1; }  // the old file to read; -1: none, or of no use
  void Write(std::string_view bytes);
  void Copy(std::uint64_t from, std::uint64_t to);  // the old file's bytes [from, to)
  void Fail(const std::string& reason);             // the file will not be replaced
  // "" when the new file is in the old one's place, else the first failure's
  // reason (the old file then as it was).
  std::string Commit();

  // The steps of a save that succeeds, in order: <file>.new made, all of it
  // written, synced and closed, renamed (the folder not yet synced). From now
  // on `observer` is called at each (nullptr: none); only tests set one.
  enum class Step { BeforeWrite, Written, Synced, Renamed };
  static void ObserveSteps(void (*observer)(Step));

 private:
  std::string Open(const std::string& path);

  std::string target_;     // the file itself, past any symbolic link
  std::string temporary_;  // <file>.new, once this save has made it
  int old_ = -1, fd_ = -1, folder_ = -1;
  std::string failure_;
};
