// The copy of one file, byte for byte.
#pragma once

namespace platform {

enum CopyResult {
  kCopyDone = 0,
  kCopyCantOpenSource,    // the source cannot be opened for reading
  kCopyCantCreate,        // the destination cannot be opened for writing
  kCopySameFile,          // the destination is the source itself
  kCopyIncomplete,        // a read, write or the close failed part-way
};

// Copies the file source byte for byte to destination, which is created
// or cut to length 0. Nothing is touched for kCopyCantOpenSource,
// kCopyCantCreate and kCopySameFile; after kCopyIncomplete the partial
// destination has been removed.
CopyResult CopyFileContents(const char* source, const char* destination);

}  // namespace platform
