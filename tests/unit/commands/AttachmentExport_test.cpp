/*
 * Sends export commands through FlashPlayerFSCommand over a FakeWorld and compares the journal of
 * dialogs, copies and messages. copyfile, doccopy and imgcopy each ask a save dialog for a target
 * and copy a file of the book there: copyfile and doccopy use the shared file dialog with filters
 * chosen from the name's extension, and imgcopy uses the image dialog and the contents folder.
 * AfterShell drops the shell open that each request first triggers. The cases cover the filter
 * tables, cancel and failure, and sources that lie outside the book's folder.
 */
#include <gtest/gtest.h>

#include "commands/AttachmentExport.h"
#include "commands/Dispatcher.h"
#include "commands/Fakes.h"

namespace vellix {
namespace {

using testing::FakeWorld;
using testing::Journal;

void Dispatch(FakeWorld& world, const Text& args) { FlashPlayerFSCommand(world.Ports(), u"", args); }

// The journal after the default shell open that precedes every head command
// (a text that can name no file, one with a ":" say, opens nothing there).
Journal AfterShell(const FakeWorld& world) {
  // The first line is dropped only when it is the shell open; otherwise the journal is returned
  // whole.
  const bool opened = !world.journal.empty() && world.journal.front().rfind("shell.file owner=book ", 0) == 0;
  return Journal(world.journal.begin() + (opened ? 1 : 0), world.journal.end());
}

TEST(AttachmentExport, CopyFileRequestFromStartToEnd) {
  FakeWorld world;
  // The journal shows the chosen path's non-ASCII bytes in the fake's \xHH escapes.
  world.fileSaveDialog.chosen = u"C:\\My\\\uBCF4\uACE0\uC11C.hwp";
  // The folder and the name are joined under the book's folder, with slashes turned into
  // backslashes.
  Dispatch(world, u"function_copyfile@@@docs/2010@@@report.hwp");
  Journal expected = {
      "shell.file owner=book D:\\Books\\|function_copyfile@@@docs\\2010@@@report.hwp",
      "dialog[file].filter=한글 문서 파일|*.hwp",
      "dialog[file].filename=report.hwp",
      "dialog[file].execute filter=한글 문서 파일|*.hwp -> ok",
      "files.copy D:\\Books\\|docs\\2010\\report.hwp -> C:\\My\\\\xBA\\xB8\\xB0\\xED\\xBC\\xAD.hwp",
      "message report.hwp 파일이 저장되었습니다.",
  };
  EXPECT_EQ(world.journal, expected);
}

TEST(AttachmentExport, CopyFileReportsFailureAndStaysSilentOnCancel) {
  {
    SCOPED_TRACE("copy fails");
    FakeWorld world;
    world.files.copySucceeds = false;
    Dispatch(world, u"function_copyfile@@@missing@@@a b.pdf");
    ASSERT_FALSE(world.journal.empty());
    // The message holds a literal backslash and n, not a line break.
    EXPECT_EQ(world.journal.back(), "message a b.pdf 파일 저장 실패\\n경로를 확인해 주세요.");
  }
  {
    SCOPED_TRACE("reader cancels");
    FakeWorld world;
    world.fileSaveDialog.confirm = false;
    Dispatch(world, u"function_copyfile@@@docs@@@report.hwp");
    Journal expected = {"dialog[file].filter=한글 문서 파일|*.hwp", "dialog[file].filename=report.hwp",
                        "dialog[file].execute filter=한글 문서 파일|*.hwp -> cancel"};
    EXPECT_EQ(AfterShell(world), expected);
  }
  {
    SCOPED_TRACE("no second field: ignored after the shell");
    FakeWorld world;
    // With only one field after the command there is no dialog and no copy.
    Dispatch(world, u"function_copyfile@@@report.hwp");
    EXPECT_EQ(AfterShell(world), Journal{});
  }
}

TEST(AttachmentExport, FilterTables) {
  struct Row {
    Text name;
    Text document;  // empty: the dialog's filter is left alone
    Text file;
  } rows[] = {
      {u"a.hwp", u"한글 파일|*.hwp", u"한글 문서 파일|*.hwp"},
      {u"a.HWP", u"한글 파일|*.hwp", u"한글 문서 파일|*.hwp"},
      {u"a.doc", u"마이크로소프트 워드 파일|*.doc;*.docx", u"마이크로소프트 워드 파일|*.doc;*.docx;"},
      {u"a.DocX", u"마이크로소프트 워드 파일|*.doc;*.docx", u"마이크로소프트 워드 파일|*.doc;*.docx;"},
      {u"a.xls", u"마이크로소프트 엑셀 파일|*.xls;*.xlsx", u"마이크로소프트 엑셀 파일|*.xls;*.xlsx;"},
      {u"a.XLSX", u"마이크로소프트 엑셀 파일|*.xls;*.xlsx", u"마이크로소프트 엑셀 파일|*.xls;*.xlsx;"},
      {u"a.ppt", u"마이크로소프트 파워포인트 파일|*.ppt;*.pptx", u"마이크로소프트 파워포인트 파일|*.ppt;*.pptx;"},
      {u"a.pptx", u"마이크로소프트 파워포인트 파일|*.ppt;*.pptx", u"마이크로소프트 파워포인트 파일|*.ppt;*.pptx;"},
      {u"a.wmv", u"동영상 파일|*.wmv", u"동영상 파일|*.wmv"},
      {u"a.jpg", u"", u"이미지파일|*.jpg;*.bmp;*.png;"},
      {u"a.BMP", u"", u"이미지파일|*.jpg;*.bmp;*.png;"},
      {u"a.png", u"", u"이미지파일|*.jpg;*.bmp;*.png;"},
      {u"a.swf", u"", u"플래시 파일|*.swf"},
      {u"a.Pdf", u"", u"PDF 파일|*.pdf"},
      {u"a.zip", u"", u"모든 파일|*.*"},
      {u"readme", u"", u"모든 파일|*.*"},
      {u"a.hwp.bak", u"", u"모든 파일|*.*"},
      {u"a.", u"", u"모든 파일|*.*"},
      {u"old.hwp\\readme", u"", u"모든 파일|*.*"},
      {u"dir.v2\\a.hwp", u"한글 파일|*.hwp", u"한글 문서 파일|*.hwp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::ShowText(row.name));
    EXPECT_EQ(DocumentFilter(row.name), row.document);
    EXPECT_EQ(FileFilter(row.name), row.file);
  }
}

TEST(AttachmentExport, DocCopyLeavesAnUnlistedExtensionToTheDialogsCurrentFilter) {
  FakeWorld world;
  const CommandPorts ports = world.Ports();
  FlashPlayerFSCommand(ports, u"", u"function_doccopy@@@docs/guide.pdf");
  // PDF is not in the document table, so the dialog keeps the filter it started with from the
  // form.
  EXPECT_EQ(world.fileSaveDialog.Filter(), u"PDF 파일|*.pdf");
  FlashPlayerFSCommand(ports, u"", u"function_doccopy@@@docs/letter.DOC");
  FlashPlayerFSCommand(ports, u"", u"function_doccopy@@@docs/guide.pdf");
  EXPECT_EQ(world.fileSaveDialog.Filter(), u"마이크로소프트 워드 파일|*.doc;*.docx");
  FlashPlayerFSCommand(ports, u"", u"function_copyfile@@@pics@@@cover.png");
  FlashPlayerFSCommand(ports, u"", u"function_doccopy@@@docs/guide.pdf");
  // The image filter set by copyfile's cover.png stays in place for the next doccopy of a PDF.
  EXPECT_EQ(world.fileSaveDialog.Filter(), u"이미지파일|*.jpg;*.bmp;*.png;");
  // The image dialog is a dialog of its own and never changes.
  EXPECT_EQ(world.imgSaveDialog.Filter(), u"ImageFile|*.jpg;*.bmp");

  ASSERT_GE(world.journal.size(), 4u);
  // The last doccopy writes no filter line, only the name, the dialog and the copy.
  Journal lastRequest(world.journal.end() - 4, world.journal.end());
  Journal expected = {
      "shell.file owner=book D:\\Books\\|function_doccopy@@@docs\\guide.pdf",
      "dialog[file].filename=docs\\guide.pdf",
      "dialog[file].execute filter=이미지파일|*.jpg;*.bmp;*.png; -> ok",
      "files.copy D:\\Books\\|docs\\guide.pdf -> C:\\Saved\\copy",
  };
  EXPECT_EQ(lastRequest, expected);
}

TEST(AttachmentExport, ImgCopyUsesTheContentsFolderAndItsOwnDialog) {
  FakeWorld world;
  Dispatch(world, u"function_imgcopy@@@pics/1.JPG");
  Journal expected = {
      "dialog[img].filename=pics\\1.JPG",
      "dialog[img].execute filter=ImageFile|*.jpg;*.bmp -> ok",
      "files.copy D:\\Books\\|Sample_page_img\\contents\\pics\\1.JPG -> C:\\Saved\\copy",
  };
  EXPECT_EQ(AfterShell(world), expected);
}

// Every source is a file of the book: ".." stops at its folder, and a file
// that is not the book's (a device, another drive, a link that leads out)
// is treated as missing without asking the reader where to put it:
// copyfile reports the failure, the others stay silent.
TEST(AttachmentExport, SourcesAreTheBooksOwnFiles) {
  const struct {
    const char* name;
    Text args;
    Journal journal;  // after the default shell open
  } cases[] = {
      {"copyfile climbing out: a file of the book's folder", u"function_copyfile@@@../../../../etc@@@passwd",
       {"dialog[file].filter=모든 파일|*.*", "dialog[file].filename=passwd", "dialog[file].execute filter=모든 파일|*.* -> ok",
        "files.copy D:\\Books\\|etc\\passwd -> C:\\Saved\\copy", "message passwd 파일이 저장되었습니다."}},
      {"copyfile through a link that leads out", u"function_copyfile@@@docs@@@linked.hwp",
       {"refused function_copyfile: no file outside the book's folder is exported: docs\\linked.hwp",
        "message linked.hwp 파일 저장 실패\\n경로를 확인해 주세요."}},
      {"copyfile from another drive", u"function_copyfile@@@C:@@@boot.ini",
       {"refused function_copyfile: no file outside the book's folder is exported: C:\\boot.ini",
        "message boot.ini 파일 저장 실패\\n경로를 확인해 주세요."}},
      {"doccopy of a device", u"function_doccopy@@@docs/nul.doc",
       {"refused function_doccopy: no file outside the book's folder is exported: docs\\nul.doc"}},
      {"doccopy through a link", u"function_doccopy@@@docs/linked.hwp",
       {"refused function_doccopy: no file outside the book's folder is exported: docs\\linked.hwp"}},
      {"imgcopy climbing out", u"function_imgcopy@@@../../../outside/x.jpg",
       {"dialog[img].filename=..\\..\\..\\outside\\x.jpg", "dialog[img].execute filter=ImageFile|*.jpg;*.bmp -> ok",
        "files.copy D:\\Books\\|outside\\x.jpg -> C:\\Saved\\copy"}},
      {"imgcopy of a stream", u"function_imgcopy@@@a.jpg:secret",
       {"refused function_imgcopy: no file outside the book's folder is exported: "
        "Sample_page_img\\contents\\a.jpg:secret"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWorld world;
    world.files.leaving = {u"D:\\Books\\docs\\linked.hwp"};
    Dispatch(world, c.args);
    EXPECT_EQ(AfterShell(world), c.journal);
    // A refused export leaves the shared dialog's filter as it was.
    if (c.journal.front().rfind("refused", 0) == 0) {
      EXPECT_EQ(world.fileSaveDialog.Filter(), u"PDF 파일|*.pdf");
    }
  }
}

TEST(AttachmentExport, ImgAndDocCopyAreSilentOnCancelAndOnFailure) {
  // The list includes requests with no file field and with an empty one. A cancel must lead to no
  // "files." line, and a failed copy to no message.
  const Text requests[] = {u"function_imgcopy@@@a.jpg", u"function_doccopy@@@a.hwp", u"function_imgcopy",
                           u"function_doccopy@@@"};
  for (const Text& request : requests) {
    SCOPED_TRACE(testing::ShowText(request));
    FakeWorld cancelled;
    cancelled.imgSaveDialog.confirm = cancelled.fileSaveDialog.confirm = false;
    Dispatch(cancelled, request);
    for (const std::string& line : cancelled.journal) EXPECT_EQ(line.find("files."), std::string::npos) << line;

    FakeWorld failing;
    failing.files.copySucceeds = false;
    Dispatch(failing, request);
    for (const std::string& line : failing.journal) EXPECT_EQ(line.find("message"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace vellix
