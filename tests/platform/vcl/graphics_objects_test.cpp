// Fonts, brushes, the copy protocol and streams.
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace vcl;

namespace {

// Exercises fonts, brushes, pictures and streams through their public calls and compares the
// results with literal values. The object tests follow a change from a setter or Assign to what it
// causes: a copied property, a change event, a new GDI handle or a conversion error. The stream
// tests write bytes, move the position and read back, in a temporary directory or in memory.
// ChangeCounter is bound to OnChange to count events.
struct ChangeCounter {
  int count = 0;
  void Changed(TObject*) { ++count; }
};

// Widens each byte to one UTF-16 unit without decoding, so the result is right for ASCII text
// only.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

TEST(GraphicsPersistent, ForeignAssignRaisesConvertError) {
  struct Case {
    TPersistent* dest;
    TPersistent* source;
    const char* message;
  };
  TFont font;
  TBrush brush;
  TPicture picture;
  const Case cases[] = {
      {&font, &brush, "Cannot assign a TBrush to a TFont"},
      {&brush, &font, "Cannot assign a TFont to a TBrush"},
      {&font, nullptr, "Cannot assign a nil to a TFont"},
      {&picture, &font, "Cannot assign a TFont to a TPicture"},
  };
  for (const Case& c : cases) {
    // The expectations sit in the handler, so an Assign that returned normally would check nothing
    // without the ADD_FAILURE after it.
    try {
      c.dest->Assign(c.source);
      ADD_FAILURE() << "no exception for: " << c.message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(e.ClassName(), "EConvertError");
    }
  }
}

TEST(GraphicsFont, AssignCopiesEveryPropertyAndRaisesOnChange) {
  TFont a, b;
  a.SetName(u"Arial");
  a.SetHeight(-16);
  a.SetColor(clRed);
  a.SetStyle({fsBold, fsUnderline});
  ChangeCounter counter;
  // The counter watches b alone, and the four properties taken over from a arrive as one event.
  b.OnChange = Bind<&ChangeCounter::Changed>(&counter);
  b.Assign(&a);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(b.Name(), u"Arial");
  EXPECT_EQ(b.Height(), -16);
  EXPECT_EQ(b.Color(), clRed);
  EXPECT_TRUE(b.Style().Contains(fsBold));
  EXPECT_TRUE(b.Style().Contains(fsUnderline));
  EXPECT_FALSE(b.Style().Contains(fsItalic));
  b.SetColor(clRed);  // unchanged: no event
  EXPECT_EQ(counter.count, 1);
}

TEST(GraphicsFont, SizeAndHeightConvertAtNinetySixPixelsPerInch) {
  struct Case {
    int size, height;
  };
  // Height is -size * 96 / 72, rounded: 8 gives -10.67, so -11, and 11 * 72 / 96 = 8.25 leads back
  // to 8.
  for (Case c : {Case{8, -11}, Case{9, -12}, Case{10, -13}, Case{12, -16}, Case{0, 0}}) {
    TFont f;
    f.SetSize(c.size);
    EXPECT_EQ(f.Height(), c.height) << c.size;
    EXPECT_EQ(f.Size(), c.size) << c.size;
  }
}

TEST(GraphicsFont, HandleIsMadeOnceAndRemadeAfterAChange) {
  // The count is taken before the font exists and compared after the inner scope destroys it, so
  // fonts made elsewhere do not matter.
  std::size_t fonts = win::LiveGdiObjects(win::OBJ_FONT);
  {
    TFont f;
    win::HFONT first = f.Handle();
    ASSERT_TRUE(first);
    EXPECT_EQ(win::GetObjectType(first), win::DWORD(win::OBJ_FONT));
    EXPECT_EQ(f.Handle(), first);
    f.SetHeight(-20);
    win::HFONT second = f.Handle();
    EXPECT_NE(second, first);
    EXPECT_EQ(win::GetObjectType(first), 0u) << "the old font was deleted";
  }
  EXPECT_EQ(win::LiveGdiObjects(win::OBJ_FONT), fonts);
}

TEST(GraphicsBrush, ColourMakesAClearBrushSolid) {
  TBrush b;
  EXPECT_EQ(b.Style(), bsSolid);
  EXPECT_EQ(b.Color(), clWhite);
  b.SetStyle(bsClear);
  EXPECT_FALSE(b.Handle());
  // Setting a colour also switches the style from bsClear to bsSolid, and the brush has a handle
  // again.
  b.SetColor(clBtnFace);
  EXPECT_EQ(b.Style(), bsSolid);
  EXPECT_TRUE(b.Handle());
}

TEST(GraphicsStreams, FileStreamReadsWritesAndReportsOpenFailures) {
  auto dir = std::filesystem::temp_directory_path() / ("vl_streams_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "data.bin").string();
  {
    TFileStream out(U16(path), fmCreate);
    out.WriteBuffer("hello", 5);
    EXPECT_EQ(out.Size(), 5);
  }
  {
    TFileStream in(U16(path), fmOpenRead | fmShareDenyNone);
    char buf[8] = {};
    // Read may return fewer bytes than asked. The zeroed buffer ends the string after the five
    // that arrive.
    EXPECT_EQ(in.Read(buf, 8), 5);
    EXPECT_STREQ(buf, "hello");
    in.SetPosition(1);
    in.ReadBuffer(buf, 2);
    EXPECT_EQ(std::string(buf, 2), "el");
    // The position is 3 here, so two bytes are left; ReadBuffer raises when it cannot deliver the
    // full count.
    EXPECT_THROW(in.ReadBuffer(buf, 8), EReadError);
  }
  struct Case {
    std::string path, reason;
  };
  for (const Case& c :
       {Case{(dir / "missing.png").string(), "No such file or directory"}, Case{dir.string(), "Is a directory"}}) {
    try {
      TFileStream in(U16(c.path), fmOpenRead | fmShareDenyNone);
      ADD_FAILURE() << "opened " << c.path;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), "Cannot open file \"" + c.path + "\". " + c.reason);
    }
  }
  EXPECT_THROW(TFileStream(U16((dir / "no" / "such" / "x").string()), fmCreate), EFCreateError);
  std::filesystem::remove_all(dir);
}

TEST(GraphicsStreams, MemoryStreamGrowsAndSeeks) {
  TMemoryStream m;
  m.WriteBuffer("abc", 3);
  // One back from the end is position 2, so "XYZ" overwrites the c and grows the stream to 2 + 3 =
  // 5 bytes.
  m.Seek(-1, soEnd);
  m.WriteBuffer("XYZ", 3);
  EXPECT_EQ(m.Size(), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.Memory()), 5), "abXYZ");
  m.SetPosition(0);
  TMemoryStream copy;
  // A count of 0 asks for the whole source, not for nothing.
  EXPECT_EQ(copy.CopyFrom(&m, 0), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.Memory()), 5), "abXYZ");
  char c;
  m.SetPosition(5);
  EXPECT_EQ(m.Read(&c, 1), 0);
}
