#pragma once
// Marks: which handling file of the library is applied by itself to every vehicle of a model.
// At most one file per model. Kept in "autoload.json" in the data folder:
//
//   {"marks":[{"model":1234567890,"file":"my pack.meta","item":"MY_TUNE","place":2}]}
//
// "model" is the model hash, "file" the file's name in "HandlingFiles" and "item" the handling
// name of the file's entry that is applied (a file may define several). "place" says which of the
// file's entries of that name, counting from 1; without it, the first. It is written only when
// it is not 1, so a file of marks that need none reads as it always did. The file is outside
// input: it is read only when it is a regular file of at most kMaxMarksFileBytes, and a mark of
// the wrong shape is skipped. A file that cannot be read as a whole gives no marks and is left
// as it is until the player changes a mark; it is then kept as "autoload.json.bak". So is a file
// edited while the game runs, which a change of a mark reads again first: its marks replace the
// run's, so that the marks it holds for other models are the ones written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Autoload {

inline constexpr const char* kMarksFileName = "autoload.json";
inline constexpr const char* kMarksBackupName = "autoload.json.bak";
// Some thirty thousand marks, written compactly; a larger file is not one the plug-in wrote, and
// a mark that would make the file larger is refused.
inline constexpr std::size_t kMaxMarksFileBytes = std::size_t{1} << 20;

struct Mark {
    std::uint32_t model = 0;
    std::string file;  // in the narrow code page, as the library's FileName
    std::string item;  // the entry's handling name; empty: the file's first entry
    std::uint32_t place = 1;  // which of the file's entries named `item`, from 1
    bool operator==(const Mark&) const = default;
};

// What a text of autoload.json holds.
struct ParsedMarks {
    bool usable = false;       // false: not a document of marks at all (the reason in `problem`)
    std::string problem;
    std::vector<Mark> marks;   // the well-formed marks, one per model (the first one wins)
    std::size_t skipped = 0;   // marks of the wrong shape, or for a model already marked
};

// Reads the text of autoload.json; never throws.
ParsedMarks ParseMarks(std::string_view text);
// The text of autoload.json for these marks.
std::string FormatMarks(const std::vector<Mark>& marks);

// Whether a name from the file can be a file of the library: a plain file name, no folders.
bool IsPlainFileName(std::string_view name);

// ---- The run's marks ----------------------------------------------------------------------------

// Reads the data folder's autoload.json (at start-up), logging what it finds. No file, no marks
// and no line.
void LoadMarks();
// Reads autoload.json again when it is not as this run last read or wrote it (edited, removed or
// replaced by hand): its marks replace the run's, and the file is kept as the backup at the next
// save. A file that cannot be read leaves the run's marks. ChangeMark does this first; a caller
// that describes the change (what it replaces) does it before looking at the marks. Invalidates
// every Mark pointer when the file changed.
void ReadAgainIfChanged();
// The marks, in the file's order.
const std::vector<Mark>& Marks();
// The mark of a model, or null. Valid until the marks change.
const Mark* MarkOf(std::uint32_t model);
// Counts the changes of the marks, so that what is derived from them is known to be current.
std::uint64_t MarksVersion();

enum class Change {
    Saved,
    SaveFailed,  // an ERROR line says why; the change holds for this run
    TooLarge,    // the file would pass kMaxMarksFileBytes: nothing changed
};
// Sets the model's mark (moving it from the file marked before) or, with an empty `file`,
// removes it, then saves the marks.
Change ChangeMark(std::uint32_t model, const std::string& file, const std::string& item, std::uint32_t place = 1);
// The path of autoload.json.
std::string MarksFilePath();
// Drops the marks and what was learnt of the file, as a fresh process starts.
void ForgetMarks();

}  // namespace Autoload
