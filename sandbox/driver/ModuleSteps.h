// The host's steps on the module itself: a reload (the host's handle on the
// module's file closed and opened again, ModuleReloader, and the unload
// really played by the unload probe in a fresh process, ProbeProcess) and a
// lookup of an
// interface by name through the dictionary (DescribeLookup), each told as
// the transcript's words.
#pragma once

#include <string>

#include "ModuleReloader.h"

namespace vek_sandbox {

class ModuleSteps {
public:
  // The module's file is the one that holds the module's marker function.
  ModuleSteps() = default;

  // "the host closes the module and opens it again: no load step ran
  // again", or "...: the module's load ran again: N dictionary calls"; "the
  // host could not close the module: REASON", "the host closed the module
  // but could not open it again: REASON"; then "; in a fresh process: " and
  // what the unload probe saw of the module's file (ProbeUnload), or "not
  // probed, this host has no probe program" when none was set ("not probed,
  // no loaded file holds the module" when the module's file was not found).
  std::string Reload();
  // The program that plays the unload probe (`PROGRAM --probe-unload
  // --module PATH`): the sandbox sets itself. For the whole process.
  static void SetProbeProgram(const std::string& program);
  // Plays the unload probe for the module's file now, so that the reloads
  // of later sessions, in processes forked from this one, find its words
  // kept. A fresh process sees nothing of a session, so the words are the
  // same for every reload of one file by one program: each is probed once
  // per process, and only a probe that ran to its verdict is kept (not one
  // that could not be started or did not end in time).
  static void ProbeAhead();
  // What the dictionary gives for name now (DescribeLookup).
  static std::string Lookup(const std::string& name);

  // The words of a reload that ran no load step again.
  static const char* QuietReload();

private:
  // The reload in this process: the words before "; in a fresh process".
  std::string ReloadHere();

  ModuleReloader reloader_;
};

}  // namespace vek_sandbox
