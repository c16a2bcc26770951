#pragma once

class QProcess;

// A tool the program starts (ffmpeg, spotDL) ends with the program however the program ends, a
// crash or a kill included. Call before the process starts.
// Linux: the child gets SIGKILL when the thread that started it goes (the parent-death signal),
// so start such a process from the UI thread, which lasts as long as the program.
// Windows: the host holds itself in a job that ends every process in it when the host goes, so
// nothing is left to do here.
// `alsoInChild`, when given, runs in the child right after (it may call only what is safe
// between fork and exec).
void tieToProgram(QProcess& process, void (*alsoInChild)() = nullptr);
