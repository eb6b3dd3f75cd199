// The window front end (desktop and web) as a developer starts it: command-line errors, a bad first scene, and
// screenshots under Xvfb that show the 3D view, the UI layout, the texts and the game's skies where they belong.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <glm/geometric.hpp>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/data/SceneLoader.h"
#include "frontends/window/view/SkyLook.h"

namespace {

namespace fs = std::filesystem;

// The exit code with stdout and stderr together; status is -1 when the shell did not exit
// normally.
struct Result {
  int status;
  std::string out;
};

// The shell runs the command, so callers quote their paths. The added redirection binds to the
// last simple command only. Output is read to its end before pclose waits, so a talkative program
// can't block on a full pipe.
Result run(const std::string& command) {
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  const int st = ::pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

// Double quotes rather than single ones, because some tests put whole commands inside sh -c '...',
// where a single quote would end the argument.
std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

// Three bytes a pixel with no padding between rows. A default Image, width 0, is what the readers
// return for a file they can't use, so tests check the width before they look at pixels.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows from the top
  // Does no range check: x and y must lie inside the picture. In a 640-wide one, (2, 1) starts at
  // byte (640 + 2) * 3 = 1926.
  std::array<int, 3> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// A file that can't be opened gives an empty vector, which both picture readers turn into an empty
// Image.
std::vector<std::uint8_t> bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// BMP fields have their low byte first. The top byte is widened to unsigned before the shift, as a
// value of 128 or more moved up 24 bits doesn't fit an int.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t i) {
  return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24);
}
// The same for PNG fields, which have their high byte first.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t i) {
  return (static_cast<std::uint32_t>(b[i]) << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3];
}

// Takes 24-bit uncompressed pictures and returns an empty Image for a missing or short file, a
// wrong signature or another pixel depth.
Image read_bmp(const fs::path& p) {
  const auto b = bytes_of(p);
  Image im;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return im;
  const std::uint32_t offset = le32(b, 10);
  im.width = static_cast<int>(le32(b, 18));
  // The sign of the height gives the row order: positive means the bottom row is stored first,
  // negative the top row. Hence the signed cast before the size is taken.
  const auto h = static_cast<std::int32_t>(le32(b, 22));
  im.height = h < 0 ? -h : h;
  if (b[28] != 24) return {};
  // Each stored row is padded to a multiple of four bytes: 3 pixels are 9 bytes and take 12, while
  // 640 pixels are 1920 and need no padding.
  const std::size_t row = (static_cast<std::size_t>(im.width) * 3 + 3) / 4 * 4;
  for (int y = 0; y < im.height; ++y) {
    // With bottom-up rows in a 360-high picture, y = 0 comes from stored row 359, so the result
    // starts at the top either way.
    const std::size_t src = offset + row * static_cast<std::size_t>(h < 0 ? y : im.height - 1 - y);
    for (int x = 0; x < im.width; ++x) {
      const std::size_t px = src + static_cast<std::size_t>(x) * 3;
      // The file holds blue, green, red; the order is turned round to match what the PNG reader
      // yields, as the two are compared byte for byte.
      im.rgb.insert(im.rgb.end(), {b[px + 2], b[px + 1], b[px]});
    }
  }
  return im;
}

// The CRC-32 that PNG uses, worked out bit by bit without a table, which is fast enough for a few
// small pictures.
std::uint32_t crc32(const std::uint8_t* d, std::size_t n) {
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= d[i];
    // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so the
    // polynomial is mixed in only for a set bit.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Reads the front end's PNGs (8-bit RGB, stored deflate blocks), checking every chunk's CRC.
Image read_png(const fs::path& p, std::string& problem) {
  // problem is written only when something is wrong, so the caller passes it in empty. A bad
  // checksum is noted and reading goes on; damage to the structure returns an empty Image. A later
  // problem replaces an earlier one.
  const auto b = bytes_of(p);
  Image im;
  const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() < 8 || !std::equal(sig, sig + 8, b.begin())) {
    problem = "no PNG signature";
    return {};
  }
  std::vector<std::uint8_t> z;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so it takes 12 bytes
  // besides its data. The first one follows the 8-byte signature.
  for (std::size_t i = 8; i + 12 <= b.size();) {
    const std::uint32_t len = be32(b, i);
    const std::string type(b.begin() + static_cast<std::ptrdiff_t>(i + 4), b.begin() + static_cast<std::ptrdiff_t>(i + 8));
    // The CRC covers the type and the data but not the length, hence the start at i + 4 and the
    // four extra bytes.
    if (crc32(&b[i + 4], len + 4) != be32(b, i + 8 + len)) problem = "bad CRC in " + type;
    if (type == "IHDR") {
      im.width = static_cast<int>(be32(b, i + 8));
      im.height = static_cast<int>(be32(b, i + 12));
      // The header's data starts at i + 8 with width and height; the bit depth follows at i + 16
      // and the colour type at i + 17, where 2 means RGB without alpha.
      if (b[i + 16] != 8 || b[i + 17] != 2) problem = "not 8-bit RGB";
    }
    // The data of all IDAT chunks forms one zlib stream that may be cut at any byte, so it is
    // joined before any block is read.
    if (type == "IDAT") z.insert(z.end(), b.begin() + static_cast<std::ptrdiff_t>(i + 8), b.begin() + static_cast<std::ptrdiff_t>(i + 8 + len));
    i += 12 + len;
  }
  std::vector<std::uint8_t> raw;
  std::size_t at = 2;  // past the zlib header
  // A stored block has a header byte, a 2-byte length and that length's complement, then the plain
  // bytes. Bit 0 of the header marks the last block; the loop stops there and so leaves the zlib
  // checksum at the end unread.
  for (bool last = false; !last && at + 5 <= z.size();) {
    last = z[at] & 1u;
    // The two bits above the last-block flag are the block type, 0 for stored. The rest is
    // padding, which must be zero here too.
    if ((z[at] >> 1) != 0) {
      problem = "not a stored block";
      return {};
    }
    const std::size_t n = z[at + 1] | (z[at + 2] << 8);
    // A length and its complement differ in every bit: 5 is stored as 0x0005 and 0xfffa, and their
    // XOR is 0xffff.
    if ((n ^ (z[at + 3] | (z[at + 4] << 8))) != 0xffff) problem = "bad stored length";
    raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(at + 5), z.begin() + static_cast<std::ptrdiff_t>(at + 5 + n));
    at += 5 + n;
  }
  // Each row starts with one filter byte, so a 640-pixel row takes 1921 bytes. The exact size is
  // required before the rows are cut out below.
  const std::size_t row = static_cast<std::size_t>(im.width) * 3 + 1;
  if (raw.size() != row * static_cast<std::size_t>(im.height)) {
    problem = "wrong amount of pixel data";
    return {};
  }
  for (int y = 0; y < im.height; ++y) {
    // Filter 0 means the bytes are the colours themselves; any other would have to be undone
    // before they could be compared.
    if (raw[row * static_cast<std::size_t>(y)] != 0) problem = "a row with a filter";
    im.rgb.insert(im.rgb.end(), raw.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y) + 1),
                  raw.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y + 1)));
  }
  return im;
}

// Gives each test a fresh folder with the game's data, save file and program cache in it, so
// nothing carries over from one test to the next.
class WindowFrontEndTest : public ::testing::Test {
 protected:
  // The process id keeps test programs that run at the same time apart; tests within one process
  // run one after another and can reuse the name.
  fs::path dir_ = fs::temp_directory_path() / ("busline-fe-" + std::to_string(::getpid()));
  // A size of "1" is malformed, so the probe opens no window: a build with the front end rejects
  // the size, and one without it says so. Skipping here skips the test's body, and TearDown still
  // removes the folder.
  void SetUp() override {
    fs::create_directories(dir_ / "data" / "scenes");
    if (run(std::string(BUSLINE_EXE) + " --window 1").out.find("no window front end") != std::string::npos)
      GTEST_SKIP() << "built without the window front end";
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // a program is started. Only data/ and data/scenes/ exist to write into.
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / "data" / rel) << text; }
  // args come last, after the options set here, so a test can add a --save of its own as the skies
  // test does.
  std::string busline(const std::string& args) const {
    // The programs it keeps between runs go to the test's own folder, not the user's cache.
    return "env XDG_CACHE_HOME=" + quoted(dir_ / "cache") + " " + std::string(BUSLINE_EXE) + " --data " + quoted(dir_ / "data") + " --save " + quoted(dir_ / "save.db") + " " + args;
  }
};

// A command-line error exits with 2, unlike the 1 of a scene that fails to load. --after and
// --screenshot are each refused without the other. The program is run without the fixture's data
// folder, as none of these cases should get as far as loading.
TEST_F(WindowFrontEndTest, RejectsBadCommandLinesNamingTheOption) {
  const struct {
    const char* args;
    const char* names;
  } cases[] = {
      {"--window 12", "--window"},
      {"--window 0x0", "--window"},
      {"--window 16384x16384", "160x90 to 8192x8192"},
      {"--window 8193x100", "--window"},
      {"--memory lots", "--memory"},
      {"--memory -5", "--memory"},
      {"--after 2", "--after"},
      {"--screenshot shot.png", "--screenshot"},
      {"--screenshot shot.jpg --after 1", ".png or .bmp"},
      {"--after soon --screenshot shot.png", "--after"},
      {"--scene", "--scene needs a value"},
      {"--fullscreen", "unknown option \"--fullscreen\""},
      {"--set LevelSelection1.LevelNo", "--set wants CLASS.FIELD=N"},
      {"--set Nobody.LevelNo=3", "Nobody.LevelNo is not a number in the game state"},
      {"--bench-render --frames 0", "--frames"},
  };
  for (const auto& c : cases) {
    const Result r = run(std::string(BUSLINE_EXE) + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.names), std::string::npos) << c.args << "\n" << r.out;
  }
}

// The comma before the closing brace sits on the third line of the file, which is the line the
// message must name.
TEST_F(WindowFrontEndTest, ABadFirstSceneIsReportedBeforeAnyWindowOpens) {
  write("build.json", R"({"scenes": ["Broken"]})");
  write("scenes/Broken.json", "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}\n");
  // With both display variables removed no window can open. An error about the window would show
  // that the program tried one before it read the scene.
  const Result r = run("env -u DISPLAY -u WAYLAND_DISPLAY " + busline(""));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Broken.json:3"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("window"), std::string::npos) << r.out;
}

// The scene holds decoys that must have no effect: an inactive camera with the greatest depth,
// looking down from above, and an inactive yellow image stretched over the whole canvas.
TEST_F(WindowFrontEndTest, ScreenshotShowsTheSceneAndTheUiWhereTheyBelong) {
  if (run("command -v xvfb-run").status != 0) GTEST_SKIP() << "xvfb-run is not installed";
  write("build.json", R"({"scenes": ["Shot"]})");
  // A 640x360 window halves the 1280x720 canvas. Unlit materials give exact colours.
  write("scenes/Shot.json", R"({
  "sky": "Sky",
  "materials": {
    "Sky": {"color": [0.1, 0.3, 0.8]},
    "Red": {"color": [0.9, 0.1, 0.1], "unlit": true},
    "Blue": {"color": [0.1, 0.1, 0.9], "unlit": true}
  },
  "objects": [
    {"name": "Low", "position": [0, 0, -10], "components": [{"type": "Camera", "depth": 0}]},
    {"name": "Eye", "position": [0, 0, -10], "components": [{"type": "Camera", "depth": 1, "far_clip": 100}]},
    {"name": "Aside", "position": [0, 50, -10], "rotation": [90, 0, 0], "components": [{"type": "Camera", "depth": 5}],
     "active": false},
    {"name": "Box", "components": [{"type": "Renderer", "shape": "box", "material": "Red", "size": [4, 4, 1]}]},
    {"name": "Right", "position": [4, 0, -1], "components": [{"type": "Renderer", "shape": "box", "material": "Blue"}]},
    {"name": "Canvas", "children": [
      {"name": "Corner", "components": [{"type": "UiRect", "anchor": [0, 0], "offset": [160, 90], "size": [320, 180]},
                                        {"type": "Image", "color": [0, 0, 1, 1]}]},
      {"name": "Bar", "components": [{"type": "UiRect", "anchor": [1, 1], "offset": [-160, -90], "size": [320, 180]},
                                     {"type": "Image", "color": [0, 1, 0, 1], "filled": true, "fill": 0.25}]},
      {"name": "Label", "components": [{"type": "UiRect", "anchor": [0.5, 1], "offset": [0, -40], "size": [400, 80]},
                                       {"type": "Text", "text": "MMMM", "font_size": 60, "color": [1, 1, 1, 1]}]},
      {"name": "Cover", "active": false, "components": [{"type": "UiRect", "stretch": true},
                                                        {"type": "Image", "color": [1, 1, 0, 1]}]}
    ]}
  ]
})");
  const std::string xvfb = "xvfb-run -a -s \"-screen 0 1280x720x24\" ";
  const fs::path bmp = dir_ / "shot.bmp", png = dir_ / "shot.png";
  const Result a = run(xvfb + busline("--window 640x360 --screenshot " + quoted(bmp) + " --after 0.3"));
  ASSERT_EQ(a.status, 0) << a.out;
  // Nothing in the scene moves, so a second run gives the same frame and the two file formats can
  // be compared exactly.
  const Result b = run(xvfb + busline("--window 640x360 --screenshot " + quoted(png) + " --after 0.3"));
  ASSERT_EQ(b.status, 0) << b.out;

  const Image im = read_bmp(bmp);
  ASSERT_EQ(im.width, 640);
  ASSERT_EQ(im.height, 360);
  // Six steps of 255 in each channel absorb rounding: 0.9 and 0.1 come out as about 230 and 26.
  auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
    for (int k = 0; k < 3; ++k)
      if (std::abs(got[k] - want[k]) > 6) return false;
    return true;
  };
  auto is = [&](int x, int y, std::array<int, 3> want, const char* what) {
    const auto got = im.at(x, y);
    EXPECT_TRUE(near(got, want)) << what << " at " << x << "," << y << ": got " << got[0] << " " << got[1] << " "
                                 << got[2];
  };
  is(320, 180, {230, 26, 26}, "the red box, seen by the deepest live camera");
  is(445, 180, {26, 26, 230}, "the blue box at +x, on the right");
  // The image is 320x180 on the canvas, centred on (160, 90), so it fills the window from (0, 0)
  // to (160, 90).
  is(40, 40, {0, 0, 255}, "the corner image");
  // The bar spans x 480 to 640 in the window, and a quarter of that ends at 520: 490 lies in the
  // filled part, 600 in the empty one.
  is(490, 315, {0, 255, 0}, "the filled quarter of the bar");
  const auto sky = im.at(320, 5);
  EXPECT_GT(sky[2], sky[0] + 40) << "a blue sky above";
  // 195 is as far left of the centre, 320, as the blue box's 445 is right of it.
  EXPECT_FALSE(near(im.at(195, 180), {26, 26, 230})) << "the view is not mirrored";
  const auto unfilled = im.at(600, 315);
  EXPECT_FALSE(near(unfilled, {0, 255, 0})) << "the bar is filled only a quarter";
  // The label's 400x80 box, 40 above the canvas's bottom edge, is the window area x 220 to 420, y
  // 320 to 360. Counting white pixels there shows the text was drawn without depending on the
  // exact shape of its letters.
  int white = 0;
  for (int y = 320; y < 360; ++y)
    for (int x = 220; x < 420; ++x)
      if (const auto c = im.at(x, y); c[0] > 220 && c[1] > 220 && c[2] > 220) ++white;
  EXPECT_GT(white, 200) << "the label's letters";

  std::string problem;
  const Image p = read_png(png, problem);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(p.width, im.width);
  EXPECT_EQ(p.height, im.height);
  // Exact equality, with no tolerance, since both formats keep the colours without loss.
  EXPECT_TRUE(p.rgb == im.rgb) << "the PNG and the BMP of the same frame differ";
}

}  // namespace

TEST_F(WindowFrontEndTest, KeptProgramsDrawTheSameAndADamagedOneIsBuiltAgain) {
  if (run("command -v xvfb-run").status != 0) GTEST_SKIP() << "xvfb-run is not installed";
  write("build.json", R"({"scenes": ["Shot"]})");
  write("scenes/Shot.json", R"({
  "materials": {"Lit": {"color": [0.8, 0.5, 0.2]}, "Glass": {"color": [0.2, 0.6, 0.9, 0.5]}},
  "objects": [
    {"name": "Eye", "position": [0, 0, -10], "components": [{"type": "Camera", "far_clip": 100}]},
    {"name": "Ball", "components": [{"type": "Renderer", "shape": "sphere", "material": "Lit", "size": [4, 4, 4]}]},
    {"name": "Pane", "position": [1, 0, -3], "components": [{"type": "Renderer", "shape": "box", "material": "Glass"}]},
    {"name": "Canvas", "children": [
      {"name": "Plate", "components": [{"type": "UiRect", "anchor": [0, 0], "offset": [160, 90], "size": [200, 100]},
                                       {"type": "Button"}, {"type": "Image", "color": [0, 0.5, 1, 1]}]},
      {"name": "Label", "components": [{"type": "UiRect", "anchor": [0.5, 1], "offset": [0, -40], "size": [400, 80]},
                                       {"type": "Text", "text": "Kept", "font_size": 50, "color": [1, 1, 1, 1]}]}
    ]}
  ]
})");
  const std::string xvfb = "xvfb-run -a -s \"-screen 0 1280x720x24\" ";
  // Every run shares the fixture's cache folder, so each one finds the programs the one before it
  // left. A failed run is reported but doesn't stop the test here; its empty picture then fails
  // the comparison.
  auto shot = [&](const std::string& name) {
    const fs::path bmp = dir_ / (name + ".bmp");
    const Result r = run(xvfb + busline("--window 640x360 --screenshot " + quoted(bmp) + " --after 0.3"));
    EXPECT_EQ(r.status, 0) << r.out;
    return read_bmp(bmp).rgb;
  };
  // The folder is missing when nothing was ever kept, which counts as an empty list.
  auto kept = [&] {
    std::vector<fs::path> files;
    if (fs::exists(dir_ / "cache" / "busline" / "programs"))
      for (const auto& e : fs::directory_iterator(dir_ / "cache" / "busline" / "programs")) files.push_back(e.path());
    return files;
  };
  const auto built = shot("built");
  // Without this, runs that all failed to give a picture would compare as equal.
  ASSERT_FALSE(built.empty());
  const auto files = kept();
  if (files.empty()) GTEST_SKIP() << "the OpenGL driver keeps no programs";
  for (const fs::path& f : files) EXPECT_EQ(f.extension(), ".bin") << f << ": a half-written file was left";

  // Taken before the second run, so that an unchanged time shows the file was loaded and left
  // alone.
  const auto when = fs::last_write_time(files.front());
  EXPECT_TRUE(shot("loaded") == built) << "a kept program draws differently from a built one";
  EXPECT_EQ(fs::last_write_time(files.front()), when) << "a kept program that loads is not written again";

  // Damaged (a torn write, a driver that changed): built again, the same picture, kept anew.
  for (const fs::path& f : files) std::ofstream(f, std::ios::binary | std::ios::trunc) << "BLPROG01 not a program";
  EXPECT_TRUE(shot("rebuilt") == built) << "a damaged kept program was not built again";
  // The damaged content is 22 bytes long, so a size above 64 means a real program took its place.
  for (const fs::path& f : kept()) EXPECT_GT(fs::file_size(f), 64u) << f << " was not kept anew";

  // Folders and FIFOs in place of kept programs: passed by, never
  // read or waited on; the game starts and draws the same (it aborted on a folder, hung on a FIFO).
  const auto now = kept();
  // Even places get a FIFO and odd ones a folder. The message about a directory expected at the
  // end therefore needs at least two kept programs.
  for (std::size_t i = 0; i < now.size(); ++i) {
    fs::remove(now[i]);
    if (i % 2)
      fs::create_directory(now[i]);
    else
      ASSERT_EQ(::mkfifo(now[i].c_str(), 0600), 0);
  }
  // The first program's name with .part added is blocked as well. Opening a FIFO waits for its
  // other end, and nothing here ever opens that.
  ASSERT_EQ(::mkfifo((now.front().string() + ".part").c_str(), 0600), 0);
  const fs::path bmp = dir_ / "special.bmp";
  // The limit turns a hang into a failing status of 124 instead of a test that never ends.
  const Result r = run("timeout 60 " + xvfb + busline("--window 640x360 --screenshot " + quoted(bmp) + " --after 0.3"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(read_bmp(bmp).rgb == built) << "drawn differently with special files in the cache";
  EXPECT_NE(r.out.find("is a directory, not a file; compiled instead"), std::string::npos) << r.out;
}

// The scene is picked with --scene and isn't the first in build.json, so the quality must hold for
// a scene started that way too. It is read from the program's output, not from the picture.
TEST_F(WindowFrontEndTest, MemoryPicksTheTierAndQualityAlsoForAStartedScene) {
  if (run("command -v xvfb-run").status != 0) GTEST_SKIP() << "xvfb-run is not installed";
  write("build.json", R"({"scenes": ["First", "Later"]})");
  write("scenes/First.json", R"({"objects": []})");
  write("scenes/Later.json", R"({"objects": [{"name": "Eye", "components": [{"type": "Camera"}]}]})");
  const std::string xvfb = "xvfb-run -a -s \"-screen 0 1280x720x24\" ";
  const struct {
    const char* memory;
    const char* quality;
  } cases[] = {{"1000", "quality 0"}, {"3000", "quality 1"}, {"8000", "quality 2"}};
  for (const auto& c : cases) {
    const fs::path shot = dir_ / "tier.bmp";
    const Result r = run(xvfb + busline(std::string("--window 320x180 --memory ") + c.memory +
                                        " --scene Later --screenshot " + quoted(shot) + " --after 0.1"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.quality), std::string::npos) << c.memory << "\n" << r.out;
  }
}

// Seen from straight above under a day sky: a tower's sun shadow falls on the ground at the high
// tier only, and a vehicle (a rigid body with a solid box, nothing drawn) leaves a dark patch at the
// low tier only, where no shadow map is drawn.
TEST_F(WindowFrontEndTest, TheSunCastsAtTheHighTierAndVehiclesLeaveAPatchAtTheLowTier) {
  if (run("command -v xvfb-run").status != 0) GTEST_SKIP() << "xvfb-run is not installed";
  write("build.json", R"({"scenes": ["Shot"]})");
  write("scenes/Shot.json", R"({
  "sky": "Sky",
  "materials": {
    "Sky": {"color": [0.55, 0.75, 0.95]},
    "Ground": {"color": [0.8, 0.8, 0.8]},
    "Tower": {"color": [0.6, 0.6, 0.6]}
  },
  "objects": [
    {"name": "Eye", "position": [0, 30, 0], "rotation": [90, 0, 0], "components": [{"type": "Camera"}]},
    {"name": "Ground", "components": [{"type": "Renderer", "shape": "plane", "material": "Ground", "size": [80, 1, 80]}]},
    {"name": "Tower", "position": [0, 4, 0], "components": [{"type": "Renderer", "shape": "box", "material": "Tower", "size": [2, 8, 2]}]},
    {"name": "Car", "position": [-10, 0, 5], "components": [{"type": "RigidBody", "kinematic": true},
                                                         {"type": "BoxCollider", "size": [2, 1.4, 4], "center": [0, 0.7, 0]}]}
  ]
})");
  const std::string xvfb = "xvfb-run -a -s \"-screen 0 1280x720x24\" ";
  // Ground points as pixels of a 640x360 picture: +x to the right, +z up the picture.
  auto pixel = [](float x, float z) {
    // The camera is 30 up and 0.57735 is the tangent of 30 degrees, so half the picture's height,
    // 180 pixels, covers 17.32 units: about 10.4 pixels a unit. The point (1.9, 3.0) lands on
    // pixel (339, 149).
    const float k = 180.0f / (30.0f * 0.57735f);
    return std::array<int, 2>{320 + static_cast<int>(x * k), 180 - static_cast<int>(z * k)};
  };
  // The mean over a 5x5 block and its three channels, 75 values in all. The block must show
  // ground: the tower's top, 8 high and 1 to each side, hides it out to 30 / 22 = 1.36 units,
  // which the points at 1.9 and 3.0 clear.
  auto brightness = [&](const Image& im, float x, float z) {
    const auto p = pixel(x, z);
    int sum = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const auto c = im.at(p[0] + dx, p[1] + dy);
        sum += c[0] + c[1] + c[2];
      }
    return sum / 75;
  };
  for (const int memory : {1024, 8000}) {
    const fs::path bmp = dir_ / ("shot" + std::to_string(memory) + ".bmp");
    const Result r =
        run(xvfb + busline("--window 640x360 --memory " + std::to_string(memory) + " --screenshot " + quoted(bmp) + " --after 0.3"));
    ASSERT_EQ(r.status, 0) << r.out;
    const Image im = read_bmp(bmp);
    ASSERT_EQ(im.width, 640);
    const bool high = memory > 5000;
    // The sun comes from -x -z, high up: the tower's shadow lies towards +x +z of it.
    const int shade = brightness(im, 1.9f, 3.0f), sunny = brightness(im, -1.9f, -3.0f);
    // The bare spot mirrors the vehicle's across the picture's middle, so both are seen at the
    // same angle and distance and only the patch can set them apart.
    const int patch = brightness(im, -10.0f, 5.0f), bare = brightness(im, 10.0f, 5.0f);
    if (high) {
      // A quarter darker is asked for, far more than the 6 steps allowed where two spots should
      // look alike.
      EXPECT_LT(shade, sunny * 3 / 4) << "the tower's shadow at the high tier";
      EXPECT_NEAR(patch, bare, 6) << "no patch where the sun casts";
    } else {
      EXPECT_NEAR(shade, sunny, 6) << "no shadow map at the low tier";
      EXPECT_LT(patch, bare * 3 / 4) << "the patch under the vehicle at the low tier";
    }
  }
}

// --click presses its buttons in the order given, each once a player could press it: the mode
// button once the 3-s loading panel is gone, then a button of the scene that one loads. A button
// that never becomes pressable (covered) ends the run with an error naming it.
TEST_F(WindowFrontEndTest, ClicksWaitForTheirButtonsInOrderAcrossScenesOrFailNamingThePath) {
  if (run("command -v xvfb-run").status != 0) GTEST_SKIP() << "xvfb-run is not installed";
  // The good run names no scene and so starts in the first one listed; the second must be listed
  // for the mode button to load it.
  write("build.json", R"({"scenes": ["Mode Selection", "Level Selection_Dangrous Track"]})");
  write("scenes/Mode Selection.json", R"({
  "objects": [
    {"name": "Controller", "components": [{"type": "modeselection", "Loading": "Canvas/Loading", "Mode": "Canvas/Mode",
                                           "TotalCoins": "Canvas/Coins"}]},
    {"name": "Canvas", "children": [
      {"name": "Coins", "components": [{"type": "UiRect", "size": [100, 40]}, {"type": "Text", "text": ""}]},
      {"name": "Mode", "active": false, "children": [
        {"name": "Track", "components": [{"type": "UiRect", "size": [300, 200]}, {"type": "Image", "color": [0, 0, 1, 1]},
                                         {"type": "Button", "on_click": [{"target": "/Controller", "method": "play"}]}]}]},
      {"name": "Loading", "components": [{"type": "UiRect", "stretch": true}, {"type": "Image", "color": [0, 0, 0, 1]}]}
    ]}
  ]
})");
  // Next shows the green panel, which fills the window and so proves the click. Cover has the same
  // centre as Under, is larger and comes after it, so it lies on top; it has no button of its own
  // but still blocks the press.
  write("scenes/Level Selection_Dangrous Track.json", R"({
  "objects": [
    {"name": "Canvas", "children": [
      {"name": "Next", "components": [{"type": "UiRect", "size": [300, 200]}, {"type": "Image", "color": [0, 0, 1, 1]},
                                      {"type": "Button", "on_click": [{"target": "/Canvas/Done", "method": "Show"}]}]},
      {"name": "Under", "components": [{"type": "UiRect", "anchor": [0, 0], "offset": [100, 100], "size": [100, 100]},
                                       {"type": "Image", "color": [1, 1, 1, 1]}, {"type": "Button"}]},
      {"name": "Cover", "components": [{"type": "UiRect", "anchor": [0, 0], "offset": [100, 100], "size": [150, 150]},
                                       {"type": "Image", "color": [0.5, 0.5, 0.5, 1]}]},
      {"name": "Done", "active": false, "components": [{"type": "UiRect", "stretch": true}, {"type": "Image", "color": [0, 1, 0, 1]},
                                                       {"type": "PanelSwitch"}]}
    ]}
  ]
})");
  const fs::path bmp = dir_ / "clicked.bmp";
  // Both runs under one display, side by side: the failing one waits out its 10 s.
  const std::string good = busline("--window 320x180 --click /Canvas/Mode/Track --click /Canvas/Next --screenshot " +
                                    quoted(bmp) + " --after 4.5");
  // Written out instead of using busline() because the two runs overlap in time and need separate
  // save files and caches. --after 30 lies well past the 10 s wait, so the run ends through the
  // failed click and not through its screenshot.
  const std::string bad = "env XDG_CACHE_HOME=" + quoted(dir_ / "cache2") + " " + std::string(BUSLINE_EXE) + " --data " +
                          quoted(dir_ / "data") + " --save " + quoted(dir_ / "save2.db") +
                          " --window 320x180 --scene \"Level Selection_Dangrous Track\" --click /Canvas/Under"
                          " --screenshot " + quoted(dir_ / "never.bmp") + " --after 30";
  const fs::path good_out = dir_ / "good.txt", bad_out = dir_ / "bad.txt";
  // A plain wait returns 0 whatever its jobs did, so each job appends its own exit status to its
  // output file. The single quotes leave $? for the inner shell to fill in.
  const Result r = run("xvfb-run -a -s \"-screen 0 1280x720x24\" sh -c '(" + good + " > " + quoted(good_out) +
                       " 2>&1; echo status $? >> " + quoted(good_out) + ") & (" + bad + " > " + quoted(bad_out) +
                       " 2>&1; echo status $? >> " + quoted(bad_out) + ") & wait'");
  // Covers only the display and the shell around the runs; the runs' own results are checked from
  // their files.
  ASSERT_EQ(r.status, 0) << r.out;
  auto text_of = [](const fs::path& p) {
    const auto b = bytes_of(p);
    return std::string(b.begin(), b.end());
  };
  const std::string g = text_of(good_out), b = text_of(bad_out);
  EXPECT_NE(g.find("status 0"), std::string::npos) << g;
  const Image im = read_bmp(bmp);
  ASSERT_EQ(im.width, 320) << g;
  EXPECT_EQ(im.at(160, 90), (std::array<int, 3>{0, 255, 0})) << "the second scene's button was not pressed";
  EXPECT_NE(b.find("status 1"), std::string::npos) << b;
  EXPECT_NE(b.find("--click /Canvas/Under: not pressable after 10 s: the button is covered by Canvas/Cover"), std::string::npos) << b;
  // A run that failed on a click must not leave a picture behind that looks like a result.
  EXPECT_FALSE(fs::exists(dir_ / "never.bmp"));
}

// The game's skies as the picture shows them, each read from the scene file that defines it: seen
// from above (all of it below the horizon), the view is the horizon's colour the file names, or,
// where it names none, a haze paler than the zenith. The time of day the view reads from the two
// is the sky's own.
TEST_F(WindowFrontEndTest, TheGamesSkiesShowTheirHorizonAndReadAsTheirTimeOfDay) {
  if (run("command -v xvfb-run").status != 0) GTEST_SKIP() << "xvfb-run is not installed";
  using window::SkyTime;
  const struct {
    const char* sky;
    SkyTime time;
  } cases[] = {{"SkyDay", SkyTime::day},         {"SkyDesert", SkyTime::day},      {"GarageSky", SkyTime::day},
               {"PlaceDusk", SkyTime::dusk},     {"PlaceNight", SkyTime::night},   {"SkyNight", SkyTime::night},
               {"PlaceSnowfall", SkyTime::overcast}, {"SkySnow", SkyTime::overcast}};
  // Keyed by name, so each sky can be copied whole into a small scene of its own.
  std::map<std::string, nlohmann::json> materials;  // every material of the game's scene files, as written
  for (const auto& e : fs::recursive_directory_iterator(fs::path(BUSLINE_DATA_DIR) / "scenes"))
    if (e.path().extension() == ".json") {
      const nlohmann::json file = engine::read_json_file(e.path());
      if (auto m = file.find("materials"); m != file.end())
        for (auto it = m->begin(); it != m->end(); ++it) materials[it.key()] = *it;
    }
  nlohmann::json scenes = nlohmann::json::array();
  std::string runs;
  for (const auto& c : cases) {
    // Checked before the lookup below, since indexing a map with a missing name would quietly add
    // an empty entry.
    ASSERT_TRUE(materials.count(c.sky)) << c.sky << " is in no scene file";
    scenes.push_back(c.sky);
    // The library reads a brace list of name and value pairs as an object; the further level of
    // braces makes "objects" and "components" arrays of one object each. The camera looks straight
    // down and the scene has no ground, so nothing but sky is in view.
    const nlohmann::json scene = {
        {"sky", c.sky},
        {"materials", {{c.sky, materials[c.sky]}}},
        {"objects", {{{"name", "Eye"}, {"rotation", {90, 0, 0}}, {"components", {{{"type", "Camera"}}}}}}}};
    write(std::string("scenes/") + c.sky + ".json", scene.dump());
    // Side by side, each with a store of its own.
    runs += busline(std::string("--window 160x90 --scene ") + c.sky + " --screenshot " + quoted(dir_ / (std::string(c.sky) + ".bmp")) +
                    " --after 0.1 --save " + quoted(dir_ / (std::string(c.sky) + ".db"))) +
            " > " + quoted(dir_ / (std::string(c.sky) + ".txt")) + " 2>&1 & ";
  }
  // The runs share this file, and they start only on the next line, once it lists every scene.
  write("build.json", nlohmann::json{{"scenes", scenes}}.dump());
  // All runs are background jobs under one display. A failed one doesn't show in this status but
  // as a missing picture, reported below with its log.
  const Result r = run("xvfb-run -a -s \"-screen 0 1280x720x24\" sh -c '" + runs + "wait'");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const auto& c : cases) {
    const Image im = read_bmp(dir_ / (std::string(c.sky) + ".bmp"));
    const auto log = bytes_of(dir_ / (std::string(c.sky) + ".txt"));
    ASSERT_EQ(im.width, 160) << c.sky << "\n" << std::string(log.begin(), log.end());
    const auto px = im.at(80, 45);
    const nlohmann::json& def = materials[c.sky];
    const glm::vec3 zenith(def["color"][0].get<float>(), def["color"][1].get<float>(), def["color"][2].get<float>());
    // The colour as drawn, not as the file gives it, is what sky_look is tested with, so the two
    // have to agree.
    const glm::vec3 horizon(px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f);
    if (def.contains("horizon")) {
      // One step of 255 is allowed for rounding: 0.5 is 127.5, which can't be a whole byte.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], def["horizon"][i].get<float>() * 255.0f, 1.0f) << c.sky << " channel " << i;
    } else {
      // The gap between the strongest and weakest channel measures how vivid a colour is: (0.1,
      // 0.3, 0.8) gives 0.7 and a grey gives 0. A haze has to be both brighter and greyer than the
      // zenith.
      auto spread = [](glm::vec3 v) { return std::max({v.r, v.g, v.b}) - std::min({v.r, v.g, v.b}); };
      EXPECT_GT(horizon.r + horizon.g + horizon.b, zenith.r + zenith.g + zenith.b) << c.sky << ": its horizon is not paler";
      EXPECT_LT(spread(horizon), spread(zenith)) << c.sky << ": its horizon is no haze";
    }
    const window::SkyLook look = window::sky_look(zenith, horizon);
    EXPECT_EQ(look.time, c.time) << c.sky;
    // Only a sun casts sharp shadows, and every light comes down from above the horizon.
    EXPECT_EQ(look.sun, c.time == SkyTime::day || c.time == SkyTime::dusk) << c.sky;
    // For a vector of length 1, a y below -0.2 means the light falls at more than about 11.5
    // degrees to the ground.
    EXPECT_LT(look.light_dir.y, -0.2f) << c.sky;
    EXPECT_NEAR(glm::length(look.light_dir), 1.0f, 1e-4f) << c.sky;
    // After dark the street stays readable however low the game puts the ambient (track level 4
    // puts it out), and lit windows shine; by day nothing shines by itself.
    const bool dark = c.time == SkyTime::night || c.time == SkyTime::dusk;
    // Dusk counts as dark here although it also has a sun, so it is the one time with both sharp
    // shadows and glowing windows.
    EXPECT_EQ(look.glow > 0.0f, dark) << c.sky;
    if (dark) {
      // The weights add up to 1, so a grey of 0.25 would score exactly 0.25 and fall just short.
      EXPECT_GT(glm::dot(look.least_ambient, glm::vec3(0.3f, 0.5f, 0.2f)), 0.25f) << c.sky;
    } else {
      EXPECT_EQ(look.least_ambient, glm::vec3(0.0f)) << c.sky;
    }
  }
}
