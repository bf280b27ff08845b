#include "plot/psout.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "plot/coords.h"
#include "plot/grafdata.h"
#include "plot/settings.h"
#include "support/fortran_format.h"
#include "support/parallel.h"
#include "interpreter/ranges.h"

namespace quarn {

namespace {

// The output file, on the writing process only: a temporary that becomes
// the file at close, so that the earlier file stays until the new one is
// complete.
std::unique_ptr<WholeFile> psfile;
std::string psname;  // its name
std::string grfin;   // input plot file named by gfile

bool writer() { return parallel::leader(); }

// Ends the last page, writes the trailer and puts the file in place: false
// when the file could not be written.
bool trailer();
// At the program's end a plot still open is closed as by gclose.
void finish_at_end();

const char* const kProlog[] = {
    "%%BeginProlog",
    "%",
    "% ------ Definitions ------",
    "%",
    "/tovrakdict 20 dict def",
    "tovrakdict begin",
    "/font { exch findfont exch scalefont setfont } def",
    "/arcpath { /te exch def /tb exch def /b exch def",
    "           /a exch def /y exch def /x exch def newpath",
    "           x y translate 1 b a div scale 0 0 a tb te arc",
    "           1 a b div scale 0 x sub 0 y sub translate",
    "           te tb sub 359.9 ge { closepath } if } def",
    "/rect { newpath 4 copy moveto pop exch lineto 3 copy",
    "        pop lineto exch lineto pop closepath } def",
    "/area { fillmode } def",
    "/borderarea { gsave fillmode grestore stroke } def",
    "/paint { gsave /sat exch def currentrgbcolor sat add",
    "         exch sat add 3 -1 roll sat add 3 1 roll exch",
    "         setrgbcolor fill grestore } def",
    "/hatch { gsave /angle exch def /spacing exch def ",
    "         setlinewidth clip pathbbox",
    "         2 { 3 index 2 index add 2 div } repeat",
    "         translate angle rotate",
    "         2 { 3 index 2 index sub } repeat",
    "         dup mul exch dup mul add sqrt 2 div ",
    "         /delta exch def pop pop pop pop",
    "         delta -1 mul spacing delta {",
    "         newpath dup delta -1 mul exch moveto",
    "         delta exch lineto stroke } for grestore } def",
    "end",
    "%%EndProlog",
};

// Ends the page in progress: clipping off, dictionary and saved state
// closed.
void endpage() {
  gclipend();
  psput("end");
  psput("saveobj restore");
  psput("showpage");
}

}  // namespace

void ginit() { grafdata::closed = true; }

bool psopen() {
  if (!grafdata::closed) return true;
  errmsg("No plot file open.");
  return false;
}

void psput(std::string_view line) {
  if (!psfile) return;
  psfile->stream() << line << '\n';
}

std::string_view grfname() { return grfin; }

void gopen(std::string_view file, std::string_view format, std::string_view orientation,
           std::string_view size) {
  const std::string fmt(trimr(format)), ori(trimr(orientation)), siz(trimr(size));
  if (fmt != "ps") {
    errmsg("Illegal plot format " + strq(fmt) + ".");
    return;
  }
  bool port;
  if (ori == "portrait") {
    port = true;
  } else if (ori == "landscape") {
    port = false;
  } else {
    errmsg("Illegal plot orientation " + strq(ori) + ".");
    return;
  }
  if (!grafdata::closed) gclose();
  grafdata::closed = true;
  const std::string name(trimr(file));
  chknam(name);
  int ok = 1;
  if (writer()) {
    static const bool at_end = (std::atexit(finish_at_end), true);
    (void)at_end;
    psfile = std::make_unique<WholeFile>(name, [] {});
    ok = psfile->is_open() ? 1 : 0;
    if (ok == 0) psfile.reset();
  }
  parallel::bcast(ok);
  if (ok == 0) {
    errmsg("Cannot open output plot file " + strq(name) + ".");
    return;
  }
  psname = name;
  grafdata::port = port;
  if (siz == "a4") {
    grafdata::xpaper = 595.0;
    grafdata::ypaper = 842.0;
  } else if (siz == "letter") {
    grafdata::xpaper = 612.0;
    grafdata::ypaper = 792.0;
  }
  psput("%!PS-Adobe-3.0 EPSF-3.0");
  psput("%%Creator: quarn");
  psput("%%Pages: (atend)");
  psput("%%DocumentFonts: (atend)");
  psput("%%BoundingBox:" + fmt_i(0, 5) + fmt_i(0, 5) +
        fmt_i(std::lround(grafdata::xpaper), 5) + fmt_i(std::lround(grafdata::ypaper), 5));
  psput("%%EndComments");
  for (const char* line : kProlog) psput(line);
  grafdata::closed = false;
  grafdata::npage = 0;
  // The trailer lists the fonts of the whole file, those of pages begun
  // with a reset too.
  grafdata::nfonts = 0;
  gpage(0);
}

void gpage(int keep) {
  if (!psopen()) return;
  if (grafdata::npage > 0) endpage();
  ++grafdata::npage;
  gcomnt("");
  gcomnt("------ Page " + std::to_string(grafdata::npage) + " ------");
  gcomnt("");
  psput("%%Page: 1 1");
  psput("/saveobj save def");
  if (keep == 0) {
    gcomnt("");
    gcomnt("------ Initializations ------");
    gcomnt("");
  }
  psput("%%BeginSetup");
  psput("1 setlinejoin");
  if (!grafdata::port) psput("90 rotate");
  if (keep == 0) {
    grafdata::xd0 = grafdata::yd0 = -250.0;
    grafdata::xd1 = grafdata::yd1 = 250.0;
    grafdata::xu0 = grafdata::yu0 = -250.0;
    grafdata::xu1 = grafdata::yu1 = 250.0;
    gsets("autoscale", "on");
    gsets("color", "black");
    gsetr("linewidth", 1.0);
    gsets("dash", "");
    gseti("fill", 0);
    grafdata::border = true;
    grafdata::clip = false;
    grafdata::xclip0 = 0.0;
    grafdata::xclip1 = -1.0;
    grafdata::tsize = 12.0;
    grafdata::sizem = 3.0;
    grafdata::font = "Helvetica";
    grafdata::bold = grafdata::ital = false;
    grafdata::ihalin = grafdata::ivalin = 0;
    glaout(-1, 1, 1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
  } else {
    // The last page's "saveobj restore" discarded what the PostScript
    // interpreter held: put the current settings into force again.
    gredo();
  }
  psput("%%EndSetup");
  psput("tovrakdict begin");
  // Origin at the centre of the paper; on a landscape page the axes are
  // turned by 90 degrees, so the centre lies at (height/2, -width/2).
  if (grafdata::port)
    psput(rshr2(grafdata::xpaper / 2.0, grafdata::ypaper / 2.0) + " translate");
  else
    psput(rshr2(grafdata::ypaper / 2.0, -grafdata::xpaper / 2.0) + " translate");
  grafdata::cfont = "";
}

void gcomnt(std::string_view text) {
  if (!psopen()) return;
  const std::string t(trimr(text));
  psput(t.empty() ? std::string() : "% " + t);
}

void gwrite(std::string_view text) {
  if (!psopen()) return;
  psput(std::string(trimr(text)));
}

void gfile(std::string_view name) {
  const std::string n(trimr(name));
  chknam(n);
  std::ifstream in(n);
  // A folder opens but holds no lines.
  std::error_code ec;
  if (!in.is_open() || std::filesystem::is_directory(n, ec)) {
    errmsg("Cannot open input plot file " + strq(n) + ".");
    return;
  }
  grfin = n;
  grafdata::iugrf = 1;
}

void gclose() {
  if (!psopen()) return;
  int ok = trailer() ? 1 : 0;
  parallel::bcast(ok);
  if (ok == 0) errmsg("Output file " + strq(psname) + " cannot be written.");
}

void gend() {
  if (!grafdata::closed) gclose();
}

namespace {

bool trailer() {
  endpage();
  gcomnt("");
  gcomnt("------ Trailer ------");
  gcomnt("");
  psput("%%Trailer");
  psput("%%Pages: " + std::to_string(grafdata::npage));
  std::string fl = "%%DocumentFonts: ";
  for (int i = 1; i <= grafdata::nfonts; ++i) fl += grafdata::fonts(i).str() + " ";
  psput(fl);
  grafdata::closed = true;
  if (!psfile) return true;
  const bool ok = psfile->commit();
  psfile.reset();
  return ok;
}

void finish_at_end() {
  if (psfile && !grafdata::closed) trailer();
}

}  // namespace

}  // namespace quarn
