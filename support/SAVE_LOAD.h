#pragma once
// File functions: text save files in a save folder, folders made along a path, existence
// tests, PNG pictures written from bitmaps, and pictures read with a placeholder when
// reading fails. Paths are used as given, relative to the working directory; they are only
// ever handed to the file system, never to a shell or a format string.
#include <memory>

#include "platform/core/String.h"

namespace plat {
class BitmapData;
}

namespace velmo::etc {

class SAVE_LOAD {
  public:
    // The save folder and the ending of save files: a save file is
    // _saveDir + save name + _saveExp.
    static plat::String _saveDir;
    static plat::String _saveExp;

    // Every folder along the path exists afterwards; a last part after the final "/" is a
    // file name and is not made. Errors of the rename or the creation go to the caller.
    static void CheckDir2Make4path(const plat::String& path);
    // A folder exists at the path afterwards; a file in its way is renamed to path + "_"
    // (never over something already there: that raises).
    static void CheckDir2Make(const plat::String& path);
    // Whether anything, file or folder, exists at the path.
    static bool CheckFile(const plat::String& path);
    static bool CheckSave(const plat::String& saveName);
    static bool CheckSaveFile(const plat::String& saveName);

    // The save file's whole text, "" where it does not exist. A read error raises, and so
    // does a save file that is not a regular file (a FIFO or a device: refused at once, never
    // waited on) or is larger than 64 MiB.
    static plat::String Load(const plat::String& saveName);
    // Replaces the save file's content. The new text goes to a temporary file beside it that
    // is then renamed over the old one, so an interrupted write never leaves a truncated
    // save, and a killed one leaves no temporary for good; the file keeps its permission
    // bits. Only a regular file the user may write is replaced (one without any write bit
    // counts as read-only, for root too); a save file that is a link is written through to
    // its target where that is such a file. A new save file is made only at its own name:
    // never where a link that leads nowhere points. Anything else fails the write, and the
    // file stays as it was. A failed write is dropped silently; an error making the save
    // folder raises.
    //
    // Every write of a save takes the lock of the folder the save file is in (the file
    // ".saves.lock" there, made when first needed), so that writes from several processes
    // follow each other. One that cannot have the lock within 5 s (another process keeps
    // it) fails as a failed write does.
    static void Save(const plat::String& saveName, const plat::String& data);
    // Appends data + "\n" to the save file, leaving the bytes already there exactly as they
    // were, in the same way as Save. The lock is held from the read to the write, so every
    // append of every process is kept. Never raises.
    static void SaveAdd(const plat::String& saveName, const plat::String& data);

    // Writes the whole picture as PNG to path + ".png", replacing the file in one step as
    // Save does, so it stays whole whatever happens. An error encoding the picture or
    // opening the file raises, and so does a write that fails part-way (a full disk, a
    // file-size limit), which leaves the old file as it was. As for a save, only a regular
    // file the user may write is replaced (through a link, its target): a FIFO, a device, a
    // read-only file or a link that leads nowhere raises as a failed open, untouched.
    void SaveBitmap(const plat::String& path, const plat::BitmapData& picture);

    // The picture in the file, or a 100 x 100 placeholder of 0xCCCCCCCC when the file is
    // missing, unreadable, not a regular file, larger than a picture file may be
    // (AssetLibrary::kMaxPictureBytes) or not a picture.
    static std::shared_ptr<plat::BitmapData> getImage(const plat::String& path);

    // Logging hooks for the diagnostic texts: they do nothing.
    static void sys(const plat::String& text);
    static void error(const plat::String& text);
    static void sysTitle(const plat::String& text);
};

}  // namespace velmo::etc
