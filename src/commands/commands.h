// The commands on the marked files: the archiver runs with the scratch
// list, and Copy, Move and Delete done here.
#pragma once

#include "filelist/filelist.h"

namespace commands {

// Carries out the command of a letter (A S L E X C M D) on the marked
// files and ends the program. Returns only when it did nothing: a
// cancelled prompt, no marked file, no archive name, or an unknown letter.
void RunCommand(char letter);

// Asks whether to delete the marked files; on yes runs the command D.
void ConfirmDelete();

// Writes the marked names to the scratch list, one a line.
void WriteScratchList();

// Runs the archiver once for each marked archive with the command letter
// l, e or x.
void RunArchiverOnEach(char letter);

// Cuts a marked cell back to its name: trailing blanks and the mark go.
void CutToBareName(filelist::FileCell& cell);

// Copy (C), Move (M) or Delete (D) every marked file.
void CopyMoveDelete(char letter);

// Copies one file into the directory in the EntryBuffer.
void CopyFile(const char* name);

}  // namespace commands
