#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

// The layer table of docs/ARCHITECTURE.md, checked against every #include of the tree (quoted or in
// angle brackets, relative paths resolved as the compiler does) and every source a layer's
// CMakeLists.txt takes from another folder: a file uses its own layer and
// the layers below only, and an adapter uses no other adapter. Folders outside the table (tests/,
// tools/, fuzz/, bench/) may use any layer.

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The table's entries, top first: the first word of each line of the block under "## Layers",
// with "<s>/" (one folder per adapter) dropped.
std::vector<std::string> layerTable(const std::string& architecture) {
    std::vector<std::string> layers;
    auto section = architecture.find("## Layers");
    if (section == std::string::npos) return layers;
    auto open = architecture.find("```\n", section);
    if (open == std::string::npos) return layers;
    auto close = architecture.find("```", open + 4);
    std::istringstream block(architecture.substr(open + 4, close - open - 4));
    for (std::string line; std::getline(block, line);) {
        std::string word = line.substr(0, line.find_first_of(" \t"));
        if (word.empty()) continue;
        if (auto s = word.find("<s>/"); s != std::string::npos) word.erase(s);
        layers.push_back(word);
    }
    return layers;
}

class LayerCheck {
public:
    explicit LayerCheck(std::vector<std::string> layers) : layers_(std::move(layers)) {}

    // Each use of a layer above, or of another adapter, as "file:line: what it uses".
    std::vector<std::string> breaches(const fs::path& root) const {
        static const std::regex include(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
        static const std::regex cmakeSource(R"re(\$\{CMAKE_(CURRENT_)?SOURCE_DIR\}/([^\s)"]+))re");
        std::vector<std::string> found;
        for (const auto& top : topFolders()) {
            if (!fs::is_directory(root / top)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
                const fs::path& file = entry.path();
                const std::string ext = file.extension().string();
                const bool cmake = file.filename() == "CMakeLists.txt";
                if (!entry.is_regular_file() || (!cmake && ext != ".h" && ext != ".cpp")) continue;
                const std::string rel = fs::relative(file, root).generic_string();
                if (layerOf(rel) < 0) continue;
                std::istringstream lines(readFile(file));
                int number = 0;
                for (std::string line; std::getline(lines, line);) {
                    ++number;
                    std::smatch m;
                    if (cmake) {
                        for (auto it = std::sregex_iterator(line.begin(), line.end(), cmakeSource);
                             it != std::sregex_iterator(); ++it) {
                            // CMAKE_CURRENT_SOURCE_DIR is the folder of this CMakeLists.txt.
                            const std::string used = ((*it)[1].matched ? "./" : "") + (*it)[2].str();
                            check(rel, number, resolved(root, rel, used, (*it)[1].matched), found);
                        }
                    } else if (std::regex_search(line, m, include)) {
                        check(rel, number, resolved(root, rel, m[2].str(), m[1].str() == "\""), found);
                    }
                }
            }
        }
        return found;
    }

private:
    // The entry of the longest prefix of path, as an index into the table (0 at the top); -1
    // outside the table.
    int layerOf(const std::string& path) const {
        int best = -1;
        for (size_t i = 0; i < layers_.size(); ++i) {
            if (path.rfind(layers_[i], 0) == 0 && (best < 0 || layers_[i].size() > layers_[best].size()))
                best = static_cast<int>(i);
        }
        return best;
    }

    // The tree path that used names. A quoted include is looked for beside the including file
    // first, as the compiler does; "../" always starts there. Angle brackets search the include
    // directories only, whose one entry of the tree is its root. Outside the tree: "".
    static std::string resolved(const fs::path& root, const std::string& file, const std::string& used,
                                bool besideFirst) {
        fs::path path = fs::path(used).lexically_normal();
        if (besideFirst) {
            const fs::path beside = (fs::path(file).parent_path() / used).lexically_normal();
            const bool relative = used.rfind("./", 0) == 0 || used.rfind("../", 0) == 0;
            if (relative || fs::exists(root / beside)) path = beside;
        }
        const std::string text = path.generic_string();
        return text.rfind("..", 0) == 0 ? std::string() : text;
    }

    static std::string adapterOf(const std::string& path) {
        if (path.rfind("adapters/", 0) != 0) return "";
        return path.substr(9, path.find('/', 9) - 9);
    }

    std::set<std::string> topFolders() const {
        std::set<std::string> folders;
        for (const auto& layer : layers_) folders.insert(layer.substr(0, layer.find('/')));
        return folders;
    }

    void check(const std::string& file, int line, const std::string& used,
               std::vector<std::string>& found) const {
        const int own = layerOf(file);
        const int theirs = layerOf(used);
        if (theirs < 0) return;
        const std::string where = file + ":" + std::to_string(line) + ": ";
        if (theirs < own) {
            found.push_back(where + layers_[own] + " uses " + used + " of the layer above, " +
                            layers_[theirs]);
        } else if (theirs == own && !adapterOf(file).empty() && adapterOf(used) != adapterOf(file)) {
            found.push_back(where + "adapter " + adapterOf(file) + " uses " + used + " of another adapter");
        }
    }

    std::vector<std::string> layers_;
};

TEST(ArchitectureLayers, EveryIncludeOfTheTreeKeepsToTheTable) {
    const fs::path root = KIVO_SOURCE_DIR;
    const auto layers = layerTable(readFile(root / "docs/ARCHITECTURE.md"));
    ASSERT_GE(layers.size(), 7u) << "no layer table in docs/ARCHITECTURE.md";
    EXPECT_EQ(layers.front(), "app/");
    EXPECT_EQ(layers[1], "adapters/");

    for (const auto& breach : LayerCheck(layers).breaches(root)) ADD_FAILURE() << breach;
}

TEST(ArchitectureLayers, TheCheckFindsUsesOfALayerAboveAndOfAnotherAdapter) {
    const fs::path root = fs::path(kivo::test::homeDir()) / "tree";
    const auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    };
    write("docs/ARCHITECTURE.md",
          "# A\n\n## Layers\n\n```\napp/     top\nadapters/<s>/  one each\ncore/   middle\n"
          "engine/Abi.h  bottom\n```\n");
    write("core/Tool.h", "#pragma once\n#include \"engine/Abi.h\"\n#include <vector>\n");
    write("core/Tool.cpp", "#include \"core/Tool.h\"\n#include \"tests/support/Polling.h\"\n");
    write("core/Up.cpp", "#include \"core/Tool.h\"\n  #  include \"adapters/a/A.h\"\n");
    write("adapters/a/A.cpp", "#include \"adapters/a/A.h\"\n#include \"adapters/b/B.h\"\n");
    write("adapters/b/CMakeLists.txt", "add_library(b B.cpp ${CMAKE_SOURCE_DIR}/app/Main.cpp)\n");
    write("engine/Console.cpp", "#include \"core/Tool.h\"\n");  // beside the tree
    write("engine/Abi.h", "#include \"core/Tool.h\"\n");
    // Every form that compiles: angle brackets of the tree's folders, and paths beside the file.
    write("core/X.h", "#pragma once\n");
    write("core/Forms.h",
          "#include <adapters/storekit/KivoSDK_ApplePay_Cp.h>\n#include \"../adapters/a/A.h\"\n"
          "#include <nlohmann/json.hpp>\n#include \"X.h\"\n#include \"./X.h\"\n"
          "#include <engine/Abi.h>\n#include \"../../outside/Y.h\"\n");
    write("core/CMakeLists.txt",
          "add_library(c ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)\n"
          "target_sources(c PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../app/Main.cpp)\n");

    const auto layers = layerTable(readFile(root / "docs/ARCHITECTURE.md"));
    EXPECT_EQ(layers, (std::vector<std::string>{"app/", "adapters/", "core/", "engine/Abi.h"}));
    auto found = LayerCheck(layers).breaches(root);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found,
              (std::vector<std::string>{
                  "adapters/a/A.cpp:2: adapter a uses adapters/b/B.h of another adapter",
                  "adapters/b/CMakeLists.txt:1: adapters/ uses app/Main.cpp of the layer above, app/",
                  "core/CMakeLists.txt:2: core/ uses app/Main.cpp of the layer above, app/",
                  "core/Forms.h:1: core/ uses adapters/storekit/KivoSDK_ApplePay_Cp.h of the layer above, "
                  "adapters/",
                  "core/Forms.h:2: core/ uses adapters/a/A.h of the layer above, adapters/",
                  "core/Up.cpp:2: core/ uses adapters/a/A.h of the layer above, adapters/",
                  "engine/Abi.h:1: engine/Abi.h uses core/Tool.h of the layer above, core/",
              }));
}

}  // namespace
