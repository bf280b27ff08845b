// The main program (see quarn_main.h).
#include "app/quarn_main.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "analysis/angles_command.h"
#include "analysis/angstat.h"
#include "analysis/random_structures.h"
#include "assignment/asncontrol.h"
#include "analysis/structures_command.h"
#include "calc/dynamics_command.h"
#include "calc/gradient_check.h"
#include "calc/minimize_command.h"
#include "molecule/molecules_command.h"
#include "calc/tree.h"
#include "app/language_bridge.h"
#include "data/quarndata.h"
#include "app/version.h"
#include "enoe/enoe_command.h"
#include "gridsearch/grid.h"
#include "interpreter/messages.h"
#include "io/read_command.h"
#include "io/write_command.h"
#include "molecule/atoms_command.h"
#include "peaks/peaks_command.h"
#include "restraints/calibrate.h"
#include "restraints/couplings_command.h"
#include "restraints/csa_command.h"
#include "restraints/distances_command.h"
#include "restraints/noe_assign.h"
#include "restraints/distpot.h"
#include "restraints/fragment.h"
#include "restraints/hbond_module.h"
#include "restraints/hbpot_command.h"
#include "restraints/hydpho_command.h"
#include "restraints/exposure_command.h"
#include "restraints/pcs_command.h"
#include "restraints/rdc_command.h"
#include "peaks/shifts_command.h"
#include "molecule/library_command.h"
#include "spectra/spectrum_command.h"
#include "interpreter/sysserv.h"
#include "interpreter/tovrak.h"
#include "interpreter/tovrakdata.h"
#include "support/allocation.h"
#include "support/parallel.h"
#include "support/text_utils.h"

namespace quarn {

namespace {

// The table; "append" runs the handler of "read" with the flag "append",
// "write" and "md" receive the version text.
Command table[kCommands] = {
    {"angles", 1, angles},
    {"angstat", 1, acostt},
    {"atoms", 1, atoms},
    {"calibrate", 1, melris},
    {"distances", 1, discon},
    {"grid", 1, grid},
    {"minimize", 1, minim},
    {"peaks", 1, peaks},
    {"randomize", 1, ranstr},
    {"read", 0, readf},
    {"append", 0, readf},
    {"shifts", 1, shifts},
    {"structures", 1, structures},
    {"write", 0, nullptr, writef},
    {"md", 1, nullptr, moldyn},
    {"assign", 1, assnoe},
    {"couplings", 1, jcoupl},
    {"gradient", 1, chkgrd},
    {"molecules", 1, molec},
    {"library", 0, libary},
    {"rdc", 1, rdccmd},
    {"pcs", 1, pcscmd},
    {"reinitialize", 0, reinit},
    {"spectrum", 1, spectrum},
    {"assigncs", 1, assigncs::asscs},
    {"csa", 1, csa_module::csa_cmd},
    {"fragment", 1, fragment_module::fragment_cmd},
    {"hbpot", 1, hbond_module::hbond_cmd},
    {"sasa", 1, sasa_module::sasa_cmd},
    {"hydphopot", 1, hydphob_module::hydpho_cmd},
    {"enoe", 1, enoe},
    {"distpot", 1, distpotential_module::distpotential_cmd},
};

constexpr int kAppend = 11;

}  // namespace

const Command& command(int i) { return table[i - 1]; }

Command& command_entry(int i) { return table[i - 1]; }

const Array<Str<20>>& command_names() {
  static const Array<Str<20>> names = [] {
    Array<Str<20>> a(1, kCommands);
    for (int i = 1; i <= kCommands; ++i) a(i) = table[i - 1].name;
    return a;
  }();
  return names;
}

Environment environment(const char* quarnlib, const char* quarninit, std::string_view fallback) {
  Environment env;
  env.libdir = fit(quarnlib ? quarnlib : "", 200);
  // A relative library folder is taken from the folder the program starts
  // in: a later cd must not lose the help texts, macros and residue library.
  if (const std::string given(trim(env.libdir)); !given.empty() && given.front() != '/') {
    std::error_code ec;
    std::string whole = std::filesystem::absolute(given, ec).lexically_normal().string();
    while (whole.size() > 1 && whole.back() == '/') whole.pop_back();
    if (!ec && whole.size() <= 200) env.libdir = fit(whole, 200);
  }
  if (trim(env.libdir).empty()) env.libdir = trim(fallback).empty() ? std::string("LIBDIR") : fit(fallback, 200);
  const std::string lib(trimr(env.libdir));
  std::string init = fit(quarninit ? quarninit : "", 1000);
  if (trim(init).empty()) {
    init = lib + "/macro/init";
  } else if (init.find('/') == std::string::npos) {
    init = lib + "/macro/" + init;
  }
  env.initmacro = fit(init, 1000);
  env.helppath = lib + "/help/quarn";
  return env;
}

std::string library_beside(const std::string& exe) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir = fs::path(exe).parent_path();
  for (const fs::path& lib : {dir / ".." / "share" / "quarn" / "lib", dir / "lib"}) {
    if (fs::is_directory(lib / "macro", ec)) return fs::weakly_canonical(lib, ec).string();
  }
  return {};
}

std::string program_file(const std::string& argv0, const char* path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path file = argv0;
  if (argv0.find('/') == std::string::npos) {
    // An empty entry of PATH is the current folder.
    if (path == nullptr || argv0.empty()) return {};
    file.clear();
    const std::string dirs = path;
    for (std::size_t b = 0, e = 0; b <= dirs.size() && file.empty(); b = e + 1) {
      e = std::min(dirs.find(':', b), dirs.size());
      const fs::path f = fs::path(b == e ? "." : dirs.substr(b, e - b)) / argv0;
      if (fs::is_regular_file(f, ec) && ::access(f.c_str(), X_OK) == 0) file = f;
    }
    if (file.empty()) return {};
  }
  const fs::path real = fs::weakly_canonical(file, ec);
  return ec ? file.string() : real.string();
}

LibraryWarning library_warning(const char* quarnlib, std::string_view libdir, std::string_view fallback) {
  const bool unset = quarnlib == nullptr || trim(quarnlib).empty();
  const std::string dir(trim(libdir));
  const std::string advice = ": set the environment variable QUARNLIB to the folder lib of quarn.";
  if (unset && trim(fallback).empty()) return {"No library directory found beside the program" + advice, "", ""};
  // A path that did not fit is named as given (a relative one as taken
  // from the starting folder): the folder may well exist, its name does not.
  const std::string wanted = unset ? std::string(trim(fallback)) : std::string(trim(quarnlib));
  if (wanted.size() > 200)
    return {"Library directory ", wanted,
            " has a path longer than 200 characters: set the environment variable QUARNLIB to a shorter path"
            " of it (a symbolic link, say)."};
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return {"Library directory ", wanted, " not found" + advice};
  if (::access(dir.c_str(), R_OK | X_OK) != 0) return {"Library directory ", wanted, " cannot be read" + advice};
  return {};
}

CommandLine command_line(int argc, char** argv) {
  CommandLine cl;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "-h" || a == "--help")) {
      if (cl.action != CommandLine::bad) cl.action = CommandLine::help;
    } else if (options && a == "--version") {
      if (cl.action == CommandLine::run) cl.action = CommandLine::version;
    } else if (options && a.size() > 1 && a[0] == '-') {
      if (cl.action != CommandLine::bad) cl.unknown = a;
      cl.action = CommandLine::bad;
    } else {
      cl.files.push_back(a);
    }
  }
  return cl;
}

std::string command_line_file(const std::string& given) {
  // A file named without the macro extension may stand for one with it.
  std::string f = given;
  if (!regular_file(f) && regular_file(f + kMacroExt)) f += kMacroExt;
  if (!regular_file(f) || (!f.empty() && f.front() == '/')) return f;
  // The files are opened one after the other, each after the ones before
  // it have run: a relative name is taken from the folder the program
  // starts in, as the shell that named it meant.
  // Only a leading "./" is dropped: a ".." after a link is not undone.
  std::string rel = f;
  while (rel.size() > 2 && rel.compare(0, 2, "./") == 0) rel.erase(0, rel.find_first_not_of('/', 1));
  std::error_code ec;
  const std::string whole = std::filesystem::absolute(rel, ec).string();
  return !ec && whole.size() <= 1000 ? whole : f;
}

std::string usage() {
  return "Usage: quarn [FILE ...]\n"
         "       quarn -h | --help | --version\n"
         "\n"
         "Without FILE, quarn reads commands from standard input: typed at the\n"
         "prompt (rlwrap quarn adds line editing and history) or from a pipe.\n"
         "With FILE, it runs the macro files in the order given and then ends as\n"
         "after quit. The exit status is 1 when an error was reported in a run\n"
         "from files or a pipe (help exit), 2 for an unknown option. Standard\n"
         "input that ends before quit is the fatal error \"Cannot read line\n"
         "from standard input.\" (status 1). A signal that ends the program\n"
         "(Ctrl-C in a run from files or a pipe, SIGTERM) shows in the shell\n"
         "as 128 + its number.\n"
         "\n"
         "  -h, --help   print this text and exit\n"
         "  --version    print the version and exit\n"
         "\n"
         "Environment:\n"
         "  QUARNLIB     library directory: start-up macro, help texts, residue\n"
         "               library and protocol macros (default: the folder lib\n"
         "               beside the program, or PREFIX/share/quarn/lib)\n"
         "  QUARNINIT    start-up macro (default: $QUARNLIB/macro/init)\n";
}

bool molecule_present() { return quarndata::nr >= 1; }

int dispatch(const Str<1000>& word, Array<Str<1000>>& params, int& nparam) {
  const int k = icoman(word.str(), command_names(), kCommands);
  if (k == 0) return 1;
  if (k < 0) {
    errmsg("Ambiguous command " + strq(word.str()) + ".");
    return 0;
  }
  const Command& c = command(k);
  if (c.req == 1 && !molecule_present()) {
    errmsg("No data present. The command " + strq(c.name) +
           " needs a molecule: read its sequence first (read seq, read nef or read pdb).");
    return 0;
  }
  if (c.handler == nullptr && c.versioned == nullptr) fatmsg("Cannot call command " + strq(c.name) + ".");
  if (k == kAppend) {
    // The flag "append" needs a free entry of the parameter list.
    if (nparam >= kMaxParam) {
      errmsg("Too many parameters.");
      return 0;
    }
    params(++nparam) = "append";
  }
  // An allocation failure anywhere in a command ends in the program's own
  // allocation report, never in an uncaught exception.
  detail::alo_guard("quarn_main", __LINE__, [&] {
    if (c.versioned != nullptr) {
      c.versioned(params, nparam, kVersion);
    } else {
      c.handler(params, nparam);
    }
  });
  return 0;
}

void quarn_main(int argc, char** argv) {
  open_standard_streams();
  // The hydrogen-bond term has no command of its own that would link it.
  hbond_module::install_hooks();
  // The interpreter's hooks into the program, before its first call.
  install_language_hooks();
  // A new torsion-angle tree renumbers the angles that the grid search holds.
  tree_deleted = &griini;
  const bool mpi = parallel::built_with_mpi();
  if (mpi) {
    if (!parallel::init(&argc, &argv)) fatmsg("Cannot initialize MPI.");
    parallel::barrier();
  }

  // Every process reads the same command line; process 0 answers.
  const CommandLine cl = command_line(argc, argv);
  if (cl.action != CommandLine::run) {
    int code = cl.action == CommandLine::bad ? 2 : 0;
    if (parallel::rank() == 0) {
      if (cl.action == CommandLine::bad) {
        std::fprintf(stderr, "*** ERROR: Unknown option \"%s\" (quarn --help lists the options).\n", cl.unknown.c_str());
      } else if (cl.action == CommandLine::help) {
        std::fputs(usage().c_str(), stdout);
      } else {
        std::printf("QUARN %s (%s)\n", kVersion, kPlatform);
      }
    }
    if (output_lost() && code == 0) code = 1;
    std::fflush(nullptr);
    parallel::finalize();
    std::exit(code);
  }
  if (!cl.files.empty()) {
    tovrakdata::nrunfil = static_cast<int>(cl.files.size());
    tovrakdata::runfil.allocate(1, tovrakdata::nrunfil);
    for (int i = 1; i <= tovrakdata::nrunfil; ++i) {
      tovrakdata::runfil(i) = command_line_file(cl.files[static_cast<std::size_t>(i - 1)]);
    }
  }

  // The environment is read by process 0 and sent to the others. Without
  // QUARNLIB the library is the one found beside the program.
  Environment env;
  LibraryWarning library_trouble;
  const char* quarnlib = std::getenv("QUARNLIB");
  if (parallel::rank() == 0) {
    quarndata::im = 0;
    std::error_code ec;
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const std::string beside = library_beside(ec ? program_file(argv[0] ? argv[0] : "", std::getenv("PATH")) : exe);
    env = environment(quarnlib, std::getenv("QUARNINIT"), beside);
    library_trouble = library_warning(quarnlib, env.libdir, beside);
  }
  if (mpi) {
    if (!parallel::bcast(env.libdir)) fatmsg("Cannot broadcast QUARNLIB.");
    if (!parallel::bcast(env.initmacro)) fatmsg("Cannot broadcast QUARNINIT.");
  }
  env.helppath = std::string(trimr(env.libdir)) + "/help/quarn";
  quarndata::libdir = env.libdir;

  int status = 0;
  Str<1000> word;
  Array<Str<1000>> params(1, kMaxParam);
  int nparam = 0;
  auto next = [&] {
    detail::alo_guard("quarn_main", __LINE__, [&] {
      tovrak(status, word, params, nparam, kMaxParam, kMacroExt, env.libdir, env.initmacro, env.helppath);
    });
  };

  // First call: the interpreter only initialises itself. Its messages
  // (a missing start-up macro) must come from process 0 alone, so the
  // process number is known before the call.
  tovrakdata::icrank = parallel::rank();
  next();
  if (!library_trouble.before.empty()) {
    const LibraryWarning& w = library_trouble;
    wrnmsg(w.before + (w.name.empty() ? std::string() : strq(w.name)) + w.after);
  }
  inivar();

  const std::string bar = std::string(67, '_') + "@/";
  putlin(12, bar);
  putlin(12, std::string("QUARN ") + kVersion + " (" + kPlatform + ")");
  putlin(12, bar);

  for (;;) {
    next();
    status = dispatch(word, params, nparam);
    if (word.str() == "quit") break;
  }
  stopit(0);
}

}  // namespace quarn
