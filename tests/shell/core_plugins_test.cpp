// The resource table and the app, resources and image plugins' commands, run on
// plain data without a window.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/gobject_ptr.h"
#include "shell/image.h"
#include "shell/page_channel.h"
#include "shell/plugins/app_plugin.h"
#include "shell/plugins/image_plugin.h"
#include "shell/plugins/resources_plugin.h"
#include "shell/resource_table.h"
#include "shell/version.h"

namespace shell {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A second kind of resource, with no content, for checking that an id of the wrong kind is not
// taken for an image.
struct Other : Resource {};

// The error text travels as a JSON string, so it is parsed to remove the quotes. EXPECT_EQ records
// a wrong kind but does not return, hence the second test, which keeps data of another kind away
// from the parser.
std::string error_of(const ReplyValue& reply) {
  EXPECT_EQ(reply.kind, ReplyValue::Kind::Error) << reply.data;
  return reply.kind == ReplyValue::Kind::Error ? json::parse(reply.data).get<std::string>() : "";
}

// A reply of the wrong kind gives a null value here. A caller that expects null would then compare
// equal, but the test has already failed through the EXPECT_EQ.
json json_of(const ReplyValue& reply) {
  EXPECT_EQ(reply.kind, ReplyValue::Kind::Json) << reply.data;
  return reply.kind == ReplyValue::Kind::Json ? json::parse(reply.data) : json();
}

// When the reply was no JSON number, get() throws and the test ends there instead of going on with
// a made-up id.
ResourceId rid_of(const ReplyValue& reply) { return json_of(reply).get<ResourceId>(); }

// width × height pixels in which every byte differs from its neighbours.
std::string pattern(std::uint32_t width, std::uint32_t height, bool opaque = false) {
  // The first factor is widened to size_t, so the product is not computed in 32 bits.
  std::string rgba(std::size_t{width} * height * 4, '\0');
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    // Byte 1 is 37, byte 2 is 74, and byte 11 is (407 + 1) & 0xff = 152. With opaque set, bytes 3,
    // 7, 11 and so on are alpha and become 255 instead.
    rgba[i] = static_cast<char>(opaque && i % 4 == 3 ? 255 : (i * 37 + i / 11) & 0xff);
  }
  return rgba;
}

// Reading the bytes as unsigned char matters where char is signed: 0xff must become 255, since -1
// would be refused as no u8.
json as_numbers(std::string_view bytes) {
  json array = json::array();
  for (unsigned char b : bytes) array.push_back(b);
  return array;
}

// The picture encoded by gdk-pixbuf's own saver as `type` ("png", "ico", "jpeg").
std::string encode(const std::string& rgba, int width, int height, const char* type,
                   bool alpha = true) {
  // Without alpha each fourth byte is left out, so 16x8 pixels shrink from 512 to 384 bytes and
  // the row length passed below must shrink with them.
  std::string pixels = rgba;
  if (!alpha) {  // packed RGB
    pixels.clear();
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      if (i % 4 != 3) pixels.push_back(rgba[i]);
    }
  }
  // gdk-pixbuf borrows this memory and does not copy it. pixels is declared before the pixbuf and
  // so outlives it; it must not be changed while the pixbuf is in use. Rows are packed without
  // padding: 5 pixels take 20 bytes with alpha, 15 without.
  gobject_ptr<GdkPixbuf> pixbuf(
      gdk_pixbuf_new_from_data(reinterpret_cast<const guchar*>(pixels.data()), GDK_COLORSPACE_RGB,
                               alpha, 8, width, height, width * (alpha ? 4 : 3), nullptr, nullptr));
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, type, &error, nullptr);
  // Takes over freeing the error; the plain pointer stays readable for the message below until the
  // function returns.
  gerror_ptr owned(error);
  EXPECT_TRUE(saved) << (error ? error->message : "");
  // The size is passed because encoded files contain zero bytes. After a failed save buffer is
  // null and the result is an empty string.
  std::string out(buffer ? buffer : "", size);
  g_free(buffer);
  return out;
}

// --- resource table ----------------------------------------------------------------------------

TEST(ResourceTable, HandsOutFreshNonZeroIdsAndFindsResourcesByKind) {
  ResourceTable table;
  auto image = std::make_shared<Image>(1, 1, std::string(4, 'x'));
  const ResourceId a = table.add(image);
  const ResourceId b = table.add(std::make_shared<Other>());
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(table.get<Image>(a), image);
  EXPECT_EQ(table.get<Image>(b), nullptr);  // there, but not an image
  EXPECT_NE(table.get<Other>(b), nullptr);
  EXPECT_EQ(table.get<Image>(b + 1000), nullptr);
}

// The first close() returns true and removes the entry; the second finds nothing and returns
// false. The other entry must be untouched, which the size of 1 and the last lookup show.
TEST(ResourceTable, CloseDropsTheTablesHoldOnceAndLeavesOtherHoldersTheirs) {
  ResourceTable table;
  auto image = std::make_shared<Image>(1, 1, std::string(4, 'x'));
  const ResourceId rid = table.add(image);
  const ResourceId kept = table.add(std::make_shared<Other>());
  EXPECT_TRUE(table.close(rid));
  EXPECT_FALSE(table.close(rid));
  EXPECT_EQ(table.get<Image>(rid), nullptr);
  EXPECT_EQ(image.use_count(), 1);  // a command that still holds it goes on with it
  EXPECT_NE(table.get<Other>(kept), nullptr);
  EXPECT_EQ(table.size(), 1u);
  // A closed id is not handed out again.
  EXPECT_NE(table.add(std::make_shared<Other>()), rid);
}

// The table is the only thing the threads share for writing: ids has its full length before they
// start, and thread t appends to ids[t] alone.
TEST(ResourceTable, IdsStayDistinctWhenManyThreadsAddAtOnce) {
  ResourceTable table;
  constexpr int THREADS = 8, EACH = 2000;
  std::vector<std::vector<ResourceId>> ids(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < EACH; ++i) ids[t].push_back(table.add(std::make_shared<Other>()));
    });
  }
  // The joins must come before the ids are read, as nothing else orders those reads after the
  // writes.
  for (auto& thread : threads) thread.join();
  std::set<ResourceId> all;
  for (const auto& some : ids) all.insert(some.begin(), some.end());
  // 8 threads with 2000 ids each make 16000. An id given out twice would shrink the set, and a
  // lost entry would shrink the table's size.
  EXPECT_EQ(all.size(), std::size_t{THREADS * EACH});
  EXPECT_EQ(table.size(), std::size_t{THREADS * EACH});
}

// Success is answered with JSON null. An id closed before and one never handed out get the same
// text, while a missing key and a value of the wrong type are reported as argument errors. The
// string "1" is not converted to a number.
TEST(ResourcesPlugin, CloseAnswersNullThenTheInvalidIdText) {
  ResourceTable table;
  const ResourceId rid = table.add(std::make_shared<Other>());
  EXPECT_EQ(json_of(close_resource(json{{"rid", rid}}, table)), nullptr);
  EXPECT_EQ(error_of(close_resource(json{{"rid", rid}}, table)),
            "resource id " + std::to_string(rid) + " is invalid");
  EXPECT_EQ(error_of(close_resource(json{{"rid", 4242}}, table)), "resource id 4242 is invalid");
  EXPECT_EQ(error_of(close_resource(json::object(), table)),
            "invalid args `rid` for command `close`: command close missing required key rid");
  EXPECT_EQ(error_of(close_resource(json{{"rid", "1"}}, table)),
            "invalid args `rid` for command `close`: invalid type: string \"1\", expected u32");
}

// --- image: pixels in and out ------------------------------------------------------------------

TEST(ImagePlugin, NewKeepsThePixelsThatRgbaAndSizeGiveBack) {
  ResourceTable table;
  // 3x2 pixels of 4 bytes each make 24 bytes.
  const std::string rgba = pattern(3, 2);
  const ResourceId rid =
      rid_of(image_new(json{{"rgba", as_numbers(rgba)}, {"width", 3}, {"height", 2}}, table));
  // The pixels come back as raw bytes, not as JSON, so json_of would not accept this reply.
  ReplyValue pixels = image_rgba(json{{"rid", rid}}, table);
  EXPECT_EQ(pixels.kind, ReplyValue::Kind::Bytes);
  EXPECT_EQ(pixels.data, rgba);
  EXPECT_EQ(json_of(image_size(json{{"rid", rid}}, table)), (json{{"width", 3}, {"height", 2}}));

  // Closed: neither command finds it any more.
  ASSERT_TRUE(table.close(rid));
  const std::string gone = "resource id " + std::to_string(rid) + " is invalid";
  EXPECT_EQ(error_of(image_rgba(json{{"rid", rid}}, table)), gone);
  EXPECT_EQ(error_of(image_size(json{{"rid", rid}}, table)), gone);
}

// The id is in the table, but the lookup asks for an image, so the answer is the same as for an id
// that does not exist.
TEST(ImagePlugin, ARidOfAnotherKindIsNoImage) {
  ResourceTable table;
  const ResourceId rid = table.add(std::make_shared<Other>());
  EXPECT_EQ(error_of(image_rgba(json{{"rid", rid}}, table)),
            "resource id " + std::to_string(rid) + " is invalid");
}

// Two sorts of refusal are told apart: a well-formed array whose length does not fit the size gets
// a plain message, while a missing argument or a bad element gets one that names the argument and
// the command.
TEST(ImagePlugin, NewRefusesPixelsThatDoNotMatchTheSize) {
  ResourceTable table;
  // The four bytes of a single pixel: valid on their own, so the cases that use them fail for
  // their size or for a missing width.
  const json four = as_numbers(pattern(1, 1));
  const std::string NEW = "invalid args `rgba` for command `new`: ";
  struct Case {
    json payload;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{{"rgba", four}, {"width", 2}, {"height", 1}},
       "image data holds 4 bytes, but 2x1 RGBA pixels need 8"},
      {{{"rgba", json::array({0, 1, 2})}, {"width", 1}, {"height", 1}},
       "image data holds 3 bytes, but 1x1 RGBA pixels need 4"},
      // The byte count must not wrap around.
      {{{"rgba", four}, {"width", 4294967295u}, {"height", 4294967295u}},
       "image of 4294967295x4294967295 pixels is too large"},
      {{{"rgba", json::array({0, 1, 2, 256})}, {"width", 1}, {"height", 1}},
       NEW + "invalid value: integer `256`, expected u8"},
      {{{"rgba", json::array({0, 1, 2, -1})}, {"width", 1}, {"height", 1}},
       NEW + "invalid type: integer `-1`, expected u8"},
      {{{"rgba", json::array({0, 1, 2, 1.5})}, {"width", 1}, {"height", 1}},
       NEW + "invalid type: floating point `1.5`, expected u8"},
      {{{"rgba", "AAAA"}, {"width", 1}, {"height", 1}},
       NEW + "invalid type: string \"AAAA\", expected a sequence"},
      {{{"width", 1}, {"height", 1}}, NEW + "command new missing required key rgba"},
      {{{"rgba", four}, {"height", 1}},
       "invalid args `width` for command `new`: command new missing required key width"},
  };
  // The cases share one table, so the size check at the end shows that no refused call left an
  // image behind.
  for (const auto& c : cases)
    EXPECT_EQ(error_of(image_new(c.payload, table)), c.error) << c.payload;
  // A bytes payload has no keys, so rgba cannot be looked up in it. This differs from
  // image_from_bytes, which takes such a payload as the file itself.
  EXPECT_EQ(
      error_of(image_new(std::string("\x01\x02\x03\x04"), table)),
      NEW + "command new expected a value for key rgba but the IPC call used a bytes payload");
  EXPECT_EQ(table.size(), 0u);
}

// Zero pixels need zero bytes, so the empty array matches the size; the picture gets an id like
// another one and gives back an empty string.
TEST(ImagePlugin, ZeroByZeroIsAnEmptyPicture) {
  ResourceTable table;
  const ResourceId rid =
      rid_of(image_new(json{{"rgba", json::array()}, {"width", 0}, {"height", 0}}, table));
  EXPECT_EQ(image_rgba(json{{"rid", rid}}, table).data, "");
}

// --- image: decoding ---------------------------------------------------------------------------

TEST(ImagePlugin, FromBytesDecodesPngAndIcoToTheSamePixels) {
  // PNG and ICO keep colour and alpha without loss here, so the decoded pixels can be compared
  // byte for byte with the 80 that went in.
  const std::string rgba = pattern(5, 4);
  for (const char* type : {"png", "ico"}) {
    SCOPED_TRACE(type);
    ResourceTable table;
    const std::string file = encode(rgba, 5, 4, type);
    // As the page API sends it (an array of numbers) and as a raw bytes payload.
    for (const Payload& payload : {Payload(json{{"bytes", as_numbers(file)}}), Payload(file)}) {
      // Both payload forms must lead to the same picture, and each pass adds an image of its own
      // to the table.
      const ResourceId rid = rid_of(image_from_bytes(payload, table));
      EXPECT_EQ(image_rgba(json{{"rid", rid}}, table).data, rgba);
      EXPECT_EQ(json_of(image_size(json{{"rid", rid}}, table)),
                (json{{"width", 5}, {"height", 4}}));
    }
  }
}

// JPEG has no alpha and is lossy. The test therefore compares the size and checks the alpha the
// decoder side has to supply, but not the colours.
TEST(ImagePlugin, FromBytesGivesAJpegOpaqueAlpha) {
  ResourceTable table;
  const std::string rgba = pattern(16, 8, true);
  const ResourceId rid =
      rid_of(image_from_bytes(encode(rgba, 16, 8, "jpeg", /*alpha=*/false), table));
  EXPECT_EQ(json_of(image_size(json{{"rid", rid}}, table)), (json{{"width", 16}, {"height", 8}}));
  const std::string out = image_rgba(json{{"rid", rid}}, table).data;
  // Stops the test on a wrong length, before the loop relies on it. The loop starts at 3 and steps
  // by 4, which visits the alpha bytes only.
  ASSERT_EQ(out.size(), rgba.size());
  for (std::size_t i = 3; i < out.size(); i += 4)
    ASSERT_EQ(static_cast<unsigned char>(out[i]), 255);
}

TEST(ImagePlugin, FromBytesRefusesWhatItCannotDecode) {
  ResourceTable table;
  const std::string UNSUPPORTED = "unsupported image format: expected PNG, JPEG or ICO";
  // The length is given because the literal contains zero bytes: without it the string would end
  // after 7 of its 10 bytes.
  EXPECT_EQ(error_of(image_from_bytes(std::string("GIF89a\x01\x00\x01\x00", 10), table)),
            UNSUPPORTED);
  EXPECT_EQ(
      error_of(image_from_bytes(std::string("<svg xmlns='http://www.w3.org/2000/svg'/>"), table)),
      UNSUPPORTED);
  EXPECT_EQ(error_of(image_from_bytes(std::string(), table)), UNSUPPORTED);
  // Files cut short. The decoder takes them, but their missing rows would hold stale memory.
  for (const char* type : {"png", "ico"}) {
    // Half of a 64x64 file still has its whole header, so the size is known but rows are missing.
    // The 40-byte piece further down fails earlier, and only the presence of some text is checked
    // there, as its wording is the decoder's.
    const std::string file = encode(pattern(64, 64), 64, 64, type);
    EXPECT_EQ(error_of(image_from_bytes(file.substr(0, file.size() / 2), table)),
              "the image data ends before the picture does")
        << type;
    // Within the header: the decoder's own complaint.
    EXPECT_FALSE(error_of(image_from_bytes(file.substr(0, 40), table)).empty()) << type;
  }
  // The elements are checked before the format: 300 is no byte, so this is an argument error and
  // not the unsupported format text.
  EXPECT_EQ(error_of(image_from_bytes(json{{"bytes", json::array({137, 80, 78, 300})}}, table)),
            "invalid args `bytes` for command `from_bytes`: invalid value: integer `300`, "
            "expected u8");
  EXPECT_EQ(table.size(), 0u);
}

// --- image: files ------------------------------------------------------------------------------

class FromPath : public ::testing::Test {
 protected:
  // The process id in the name keeps test programs that run at the same time apart, and the first
  // remove_all clears what an earlier run with the same id may have left. The link lies inside the
  // scope but leads to a file outside it.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("image-scope-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "scope");
    fs::create_directories(root_ / "outside");
    write(root_ / "scope" / "in.png");
    write(root_ / "outside" / "out.png");
    fs::create_symlink(root_ / "outside" / "out.png", root_ / "scope" / "link.png");
  }
  // remove_all deletes the symbolic link itself and does not follow it.
  void TearDown() override { fs::remove_all(root_); }

  void write(const fs::path& path) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and is complete when a test reads it.
    std::ofstream(path, std::ios::binary) << encode(rgba_, 2, 2, "png");
  }
  // The scope is passed by each test, so the same file can be tried with and without permission.
  ReplyValue load(const fs::path& path, const std::vector<std::string>& scope) {
    return image_from_path(json{{"path", path.string()}}, table_, scope);
  }

  fs::path root_;
  // The pixels stored in both files, kept so that a test can compare what was loaded with what was
  // written.
  std::string rgba_ = pattern(2, 2);
  ResourceTable table_;
};

TEST_F(FromPath, ReadsAFileInsideTheScope) {
  const ResourceId rid = rid_of(load(root_ / "scope" / "in.png", {(root_ / "scope").string()}));
  EXPECT_EQ(image_rgba(json{{"rid", rid}}, table_).data, rgba_);
}

// The scope check has to work on the resolved location and on whole path components, not on the
// text of the path.
TEST_F(FromPath, RefusesEverythingOutsideTheScope) {
  const std::vector<std::string> scope = {(root_ / "scope").string()};
  // The message repeats the path as it was given, with its ".." or link name, not the resolved
  // one.
  const auto refused = [](const fs::path& p) {
    return "path " + p.string() + " is not allowed by the file scope";
  };
  // No scope at all (the shell's default): not even the file inside.
  EXPECT_EQ(error_of(load(root_ / "scope" / "in.png", {})), refused(root_ / "scope" / "in.png"));
  // The second path starts with the scope's text but leaves it through "..", and link.png does so
  // through its target. scope-x.png shares only the prefix "scope", without being in that
  // directory. The missing file outside gets the refusal, not a file error, and a relative path is
  // refused too.
  for (const fs::path& p :
       {root_ / "outside" / "out.png", root_ / "scope" / ".." / "outside" / "out.png",
        root_ / "scope" / "link.png", root_ / "scope-x.png", root_ / "outside" / "missing.png",
        fs::path("scope/in.png")}) {
    EXPECT_EQ(error_of(load(p, scope)), refused(p));
  }
  EXPECT_EQ(table_.size(), 0u);
}

// Inside the scope the path passes the check, so opening the file is what fails and the system's
// text reaches the caller. The missing file outside the scope in the test above never gets that
// far.
TEST_F(FromPath, AMissingFileInsideTheScopeGetsTheSystemsText) {
  EXPECT_EQ(error_of(load(root_ / "scope" / "missing.png", {(root_ / "scope").string()})),
            "No such file or directory");
}

// --- app ---------------------------------------------------------------------------------------

TEST(AppPlugin, AnswersTheQueriesFromTheContext) {
  // Two pixels in one row at 4 bytes each, with values that all differ, so a swapped or shifted
  // byte would show.
  static const std::uint8_t ICON[2 * 1 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
  AppContext context;
  context.package_info.name = "Some-app";
  context.config.identifier = "org.example.some";
  context.config.version = "9.9.9";  // the configuration's text is not the package version
  context.package_info.version = *SemVer::parse("2.3.4-rc.1");
  context.default_window_icon = Icon{2, 1, ICON};
  ResourceTable table;

  const std::vector<std::pair<std::string, json>> answers = {
      {"name", "Some-app"},      {"identifier", "org.example.some"},
      {"version", "2.3.4-rc.1"}, {"shell_version", std::string(SHELL_VERSION)},
      {"bundle_type", nullptr},  {"supports_multiple_windows", true},
  };
  for (const auto& [command, expected] : answers) {
    auto reply = app_command(command, context, table);
    // An empty result means the command is not offered. ASSERT stops here because the next line
    // dereferences it.
    ASSERT_TRUE(reply) << command;
    EXPECT_EQ(json_of(*reply), expected) << command;
  }

  // Each call gives an image of its own that holds the icon's pixels.
  const ResourceId first = rid_of(*app_command("default_window_icon", context, table));
  const ResourceId second = rid_of(*app_command("default_window_icon", context, table));
  EXPECT_NE(first, second);
  // The escapes are octal, so \10 is the byte 8, the last one of ICON.
  EXPECT_EQ(image_rgba(json{{"rid", first}}, table).data, std::string("\1\2\3\4\5\6\7\10", 8));
  EXPECT_EQ(json_of(image_size(json{{"rid", second}}, table)), (json{{"width", 2}, {"height", 1}}));

  // Without an icon the answer is JSON null: neither an error nor an id.
  context.default_window_icon.reset();
  EXPECT_EQ(json_of(*app_command("default_window_icon", context, table)), nullptr);
}

// A command that is not offered gives an empty result, not an error reply, and leaves the table
// alone. Names are matched exactly: "Name" is declined although "name" is answered.
TEST(AppPlugin, DeclinesTheCommandsItDoesNotOffer) {
  AppContext context;
  ResourceTable table;
  for (const char* command : {"app_hide", "app_show", "fetch_data_store_identifiers",
                              "remove_data_store", "set_app_theme", "set_dock_visibility", "",
                              "Name"}) {
    EXPECT_FALSE(app_command(command, context, table)) << command;
  }
  EXPECT_EQ(table.size(), 0u);
  const auto plugin = make_app_plugin();
  const auto commands = plugin->commands();
  for (const char* command : {"app_show", "set_app_theme", "default_window_icon", "name",
                              "register_listener", "remove_listener"}) {
    const bool offered = std::find(commands.begin(), commands.end(), command) != commands.end();
    // True for the four names the plugin must list and false for app_show and set_app_theme, so
    // one comparison covers both directions.
    EXPECT_EQ(offered, std::string_view(command) != "app_show" &&
                           std::string_view(command) != "set_app_theme")
        << command;
  }
}

// Listeners without a page: their channels' webviews are gone from the start,
// which is what the registry must notice. Delivery to a live page is tested on
// real windows (app_listeners_window_test).
std::shared_ptr<PageChannel> channel_without_page(std::uint32_t id) {
  // An empty weak_ptr can never be locked, which to the channel looks like a window that has
  // already closed.
  return std::make_shared<PageChannel>(std::weak_ptr<Window>(), id);
}

// Each of the three failing calls differs from the registered listener in one part only: page,
// event or channel id. The count of 1 also shows that count() itself does not drop listeners whose
// page is gone.
TEST(AppListeners, RemoveFindsAListenerOnlyByItsEventPageAndChannel) {
  AppListeners listeners;
  listeners.add("e", "main", channel_without_page(7));
  EXPECT_EQ(listeners.count("e"), 1u);
  EXPECT_FALSE(listeners.remove("e", "other", 7));  // another page's channel id
  EXPECT_FALSE(listeners.remove("g", "main", 7));
  EXPECT_FALSE(listeners.remove("e", "main", 8));
  EXPECT_EQ(listeners.count("e"), 1u);
  EXPECT_TRUE(listeners.remove("e", "main", 7));
  EXPECT_FALSE(listeners.remove("e", "main", 7));
  EXPECT_EQ(listeners.count("e"), 0u);
}

TEST(AppListeners, ListenersOfPagesThatAreGoneAreDropped) {
  AppListeners listeners;
  listeners.add("e", "main", channel_without_page(1));
  listeners.add("f", "main", channel_without_page(2));
  // Emitting "e" clears the dead listener of "f" as well, so the sweep is not limited to the event
  // being sent.
  listeners.emit("e", 1);
  EXPECT_EQ(listeners.count("e"), 0u);
  EXPECT_EQ(listeners.count("f"), 0u);
  // Channel 3 is still held after its own add(), though its page is gone too. The next add() drops
  // it and keeps channel 4, which leaves one.
  listeners.add("e", "main", channel_without_page(3));
  listeners.add("e", "main", channel_without_page(4));  // adding drops the dead one before it
  EXPECT_EQ(listeners.count("e"), 1u);
}

}  // namespace
}  // namespace shell
