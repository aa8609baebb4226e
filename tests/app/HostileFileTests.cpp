// Broken and hostile files handed to the real game and editor: each is refused with a message
// naming the file and the place, exit code 1, nothing written, and (in a sanitizer build) no
// sanitizer report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace qr::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the built game or editor as a child process on one broken file at a time and checks what it
// prints. A table row gives the hostile text, the role it plays and the message expected; the
// fixture turns that into a fresh content copy, writes the text where the role puts it, and starts
// the program through the shell. Exit code, output and error text come back through files in the
// run's folder. That folder is shared by the rows and emptied before each, so what one run leaves
// cannot count against the next.
const fs::path Fixtures = fs::path(QR_TEST_FIXTURES) / "hostile";

// A file that cannot be opened reads as an empty string, so a missing fixture shows up as an
// unexpected message and not as an error here.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The unnamed stream is closed at the end of its statement, so the text is on file before a
// program is started on it.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Makes one shell word of any path. Within single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Scene texts too large to keep as files.
std::string NestedChildren(int depth) {
  // The head is 12 characters with 2 open brackets, and each level adds 24 characters and 2
  // brackets. After 127 levels 256 brackets are open at column 3060, so the 257th stands at column
  // 3061, however much deeper the text goes.
  std::string text = R"({"objects":[)";
  for (int i = 0; i < depth; ++i) text += R"({"name":"n","children":[)";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]}";
}

// A good recipe with one setting's value replaced by raw text.
std::string RecipeWith(const std::string& key, const std::string& rawValue) {
  // The value is spliced in as text because it may be something the JSON library could not hold or
  // write, such as 100,000 brackets. The old key is erased first so that the setting appears once,
  // and the closing brace is taken off to make room for the new last entry. The leading comma
  // needs at least one other setting left in the recipe.
  nlohmann::json recipe = nlohmann::json::parse(Read(fs::path(QR_CONTENT_DIR) / "levels" / "level_01.json"));
  recipe.erase(key);
  std::string text = recipe.dump();
  text.pop_back();
  return text + ",\"" + key + "\":" + rawValue + "}";
}

// Decides both where the hostile text is written and which program is run on it. A new role falls
// to the game with hostile.json unless Hand gets a branch for it.
enum class Role {
  Level,      // scene 1 of the build list
  BuildList,  // the build list itself (paths relative to it)
  Layers,     // the content's physics layer table
  Recipe,     // handed to quarry-editor build
  EditorScene,  // handed to quarry-editor info
};

// A row sets either Fixture or Make and leaves the other null; Make wins if both are set.
struct Hostile {
  const char* What;
  Role As;
  const char* Fixture;                // file in fixtures/hostile, or
  std::function<std::string()> Make;  // its text, made here
  const char* Says;                   // the place and what is wrong
  const char* Names = nullptr;        // the file named, when not the hostile file (below the run's folder)
};

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    _dir = fs::temp_directory_path() / ("qr-hostile-" + std::to_string(::getpid()));
    fs::remove_all(_dir);
  }
  void TearDown() override { fs::remove_all(_dir); }

  struct Run {
    // Stays -1 when there is no exit code to report, which no row accepts.
    int ExitCode = -1;
    std::string Out, Err;
  };

  // The command must already be quoted for the shell. The run's folder has to exist, since the
  // shell opens both output files there before it starts the program.
  Run Start(const std::string& command) const {
    const fs::path out = _dir / "stdout.txt", err = _dir / "stderr.txt";
    const int status = std::system((command + " >" + Quote(out.string()) + " 2>" + Quote(err.string())).c_str());
    Run r;
    // A program killed by a signal gives either no exit code, hence -1, or the shell's code for
    // it, usually 128 plus the signal. Neither is the 1 of an orderly refusal, so a crash fails
    // the row.
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = Read(out);
    r.Err = Read(err);
    return r;
  }

  // Lays out a content copy with the hostile file in its place and runs the program on it.
  // Returns the run and the path the message must name.
  std::pair<Run, std::string> Hand(const Hostile& h) {
    fs::remove_all(_dir);
    const fs::path content = _dir / "content", data = _dir / "data", output = _dir / "out" / "level.json";
    fs::create_directories(_dir);
    fs::copy(QR_CONTENT_DIR, content, fs::copy_options::recursive);
    // Lays the hostile templates over the shipped ones, so that scenes can name them. Without
    // overwrite_existing, a name found in both would throw.
    fs::copy(Fixtures / "templates", content / "templates",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string text = h.Make ? h.Make() : Read(Fixtures / h.Fixture);
    fs::path file = _dir / "hostile.json";
    fs::path buildList = _dir / "build.json";
    // Paths in the build list are relative to the list, which lies in the run's folder beside
    // hostile.json and content.
    const std::string level1 = h.As == Role::Level ? "hostile.json" : "content/scenes/test_level_1.json";
    Write(buildList, R"({"scenes": ["content/scenes/boot.json", ")" + level1 + R"(", "content/scenes/test_level_2.json"]})");
    // The other roles keep hostile.json: a level is reached through the build list, while the
    // editor gets the path on its command line.
    switch (h.As) {
      case Role::BuildList: file = buildList; break;
      case Role::Layers: file = content / "physics" / "layers.json"; break;
      default: break;
    }
    // Must come after the good build list is written: for Role::BuildList both go to the same
    // path, and the hostile text has to be the one that stays.
    Write(file, text);
    const std::string common = " --content " + Quote(content.string());
    std::string command;
    if (h.As == Role::Recipe)
      command = Quote(QR_EDITOR_BINARY) + " build " + Quote(file.string()) + " -o " + Quote(output.string()) + common;
    else if (h.As == Role::EditorScene)
      command = Quote(QR_EDITOR_BINARY) + " info " + Quote(file.string()) + common;
    else
      command = Quote(QR_GAME_BINARY) + " --headless --frames 5 --data-dir " + Quote(data.string()) +
                " --build-list " + Quote(buildList.string()) + common;
    Run r = Start(command);
    // Nothing written: no data folder content, no editor output.
    std::size_t written = 0;
    // Neither folder is made by the test, so one that is absent counts as nothing written. Empty
    // folders are allowed; only regular files count.
    for (const fs::path& p : {data, output.parent_path()})
      if (fs::exists(p))
        for (const auto& e : fs::recursive_directory_iterator(p)) written += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(written, 0u) << h.What;
    return {r, file.lexically_normal().string()};
  }

  fs::path _dir;
};

TEST_F(HostileFiles, AreRefusedWithTheirOwnMessageAndNothingWritten) {
  // Two depth limits are told apart here. At 101 levels the text has 204 brackets open, under the
  // parser's 256, so the limit of 100 nested objects answers; at 3,000 the parser stops first. The
  // recipe rows work alike: 200 brackets get through to the check of the setting itself, 100,000
  // do not. Some texts stop short, as after "column ", where the rest depends on the shipped
  // recipe or is not pinned down.
  const Hostile cases[] = {
      {"a batch count that wraps its column size", Role::Level, "count_wraps.json", nullptr,
       "at /objects/0/count: count 12297829382473034411 is more than a level can hold"},
      {"a 52-byte file asking for 10^11 copies", Role::Level, "count_huge.json", nullptr,
       "at /objects/0/count: count 100000000000 is more than a level can hold"},
      {"children 3,000 deep", Role::Level, nullptr, [] { return NestedChildren(3000); },
       "at line 1, column 3061: nested deeper than 256 levels"},
      {"children 10,000 deep", Role::Level, nullptr, [] { return NestedChildren(10000); },
       "at line 1, column 3061: nested deeper than 256 levels"},
      {"children 101 deep", Role::Level, nullptr, [] { return NestedChildren(101); },
       "at /objects/0/children/0/children/0/children/.../children/0/children/0/children/0/children/0: objects nested deeper than 100 levels"},
      {"a number past the floats", Role::Level, "number_overflow.json", nullptr,
       "at line 1, column 41: the number 1e309 is out of range"},
      {"a scene cut short", Role::Level, "cut_short.json", nullptr, "at line 1, column 31: not valid JSON"},
      {"a template holding a copy of itself", Role::Level, "template_loop.json", nullptr,
       "at /objects/0/children/0/template: template cycle HostileLoop -> HostileLoop", "content/templates/HostileLoop.json"},
      {"templates copying each other", Role::Level, "template_pair.json", nullptr,
       "at /objects/0/children/0/template: template cycle HostilePing -> HostilePong -> HostilePing",
       "content/templates/HostilePong.json"},
      {"a build list naming a missing level", Role::BuildList, "build_missing_level.json", nullptr,
       "at /scenes/2: no scene file"},
      {"a build list whose scene 1 is the boot scene", Role::BuildList, "build_boot_as_level.json", nullptr,
       "at /scenes/1: scene 1 is the boot scene"},
      {"a build list naming a folder", Role::BuildList, "build_folder_as_level.json", nullptr,
       "at /scenes/1: "},
      {"a build list that is not JSON", Role::BuildList, "build_not_json.json", nullptr,
       "at line 1, column 76: not valid JSON near 'vel_1.json\",]}'"},
      {"a layer table cut short", Role::Layers, "layers_cut_short.json", nullptr,
       "at line 2, column 1: not valid JSON: the text ends too early"},
      {"a layer table naming an unknown layer", Role::Layers, "layers_unknown_layer.json", nullptr,
       "at /ignore/0/1: unknown layer: Chunk"},
      {"a recipe setting nested 100,000 deep", Role::Recipe, nullptr,
       [] { return RecipeWith("WaveSize", std::string(100000, '[') + std::string(100000, ']')); },
       "at line 1, column "},
      {"a recipe setting nested 200 deep", Role::Recipe, nullptr,
       [] { return RecipeWith("WaveSize", std::string(200, '[') + "1" + std::string(200, ']')); },
       "at /WaveSize: \"WaveSize\" must be a list of two numbers from 0 to 10, got [[[[...]]]]"},
      {"a recipe number past the floats", Role::Recipe, "recipe_number_overflow.json", nullptr,
       "at line 1, column 129: the number 1e999 is out of range"},
      {"a scene for the editor asking for 10^11 copies", Role::EditorScene, "count_huge.json", nullptr,
       "at /objects/0/count: count 100000000000 is more than a level can hold"},
      {"a scene for the editor with a template cycle", Role::EditorScene, "template_loop.json", nullptr,
       "at /objects/0/children/0/template: template cycle HostileLoop -> HostileLoop", "content/templates/HostileLoop.json"},
  };
  for (const Hostile& h : cases) {
    // Names the row in each failure below, since the rows share one test.
    SCOPED_TRACE(h.What);
    auto [r, file] = Hand(h);
    // The start of a report is enough to see what went wrong.
    const std::string err = r.Err.substr(0, 3000);
    EXPECT_EQ(r.ExitCode, 1) << err;
    // File and place are matched as one piece, path, space, then Says, so a right message about
    // the wrong file fails. Names takes over where the fault lies in a template that the hostile
    // scene only refers to.
    EXPECT_THAT(err, HasSubstr((h.Names ? (_dir / h.Names).string() : file) + " " + h.Says));
    // Searches the whole error text, not the shortened one, so a report that comes late is still
    // found.
    for (const char* never : {"json.exception", "Sanitizer", "runtime error"})
      EXPECT_EQ(r.Err.find(never), std::string::npos) << never << " in: " << err;
    // The game prints such lines when a level starts, so one here would mean it played on despite
    // the bad file.
    EXPECT_THAT(r.Out, Not(HasSubstr("EVENT:")));
  }
}

}  // namespace
}  // namespace qr::test
