// The tool's standard input and output in the page: the page's console.
// Every other file goes to the in-memory file system as usual.
//
// Module.consoleOutput(bytes) receives what each flush of standard output
// writes, so a prompt that ends without a line end shows at once.
// Module.consoleInput(room, deliver) is asked for input: it calls
// deliver(bytes) with 1 to `room` bytes as soon as the user has sent some.
// The tool waits meanwhile (asyncify). The page never ends the input: a
// session ends when the tool exits of its own accord.
// Module.fileWritten(path) is told the file each write of the tool's went
// to: every write of the tool's passes through fd_write here.
//
// These are the tool's two WASI calls, fd_write and fd_read. Every other
// descriptor goes to emscripten's documented FS.write and FS.read.

mergeInto(LibraryManager.library, {
  // The one call here of emscripten's own that is not its documented API:
  // the stream a descriptor stands for, and its file's path. Written for
  // emscripten 3.1.6 (FS.getStream, a stream's `path`); configure refuses
  // another emscripten (cmake/web-edition.cmake).
  $openFile__deps: ["$FS"],
  $openFile: function (fd) {
    var stream = FS.getStream(fd);
    if (!stream) throw new FS.ErrnoError(8); // EBADF, as WASI numbers it
    return { stream: stream, path: stream.path };
  },

  fd_write__deps: ["$FS", "$openFile"],
  fd_write__sig: "iiiii",
  fd_write: function (fd, iov, iovcnt, pnum) {
    try {
      var num = 0;
      var parts = [];
      for (var i = 0; i < iovcnt; i++) {
        parts.push([HEAPU32[(iov + i * 8) >> 2], HEAPU32[(iov + i * 8 + 4) >> 2]]);
      }
      if (fd === 1) {
        for (var j = 0; j < parts.length; j++) num += parts[j][1];
        var bytes = new Uint8Array(num);
        for (var at = 0, k = 0; k < parts.length; at += parts[k][1], k++) {
          bytes.set(HEAPU8.subarray(parts[k][0], parts[k][0] + parts[k][1]), at);
        }
        Module["consoleOutput"](bytes);
      } else {
        var file = openFile(fd);
        // Told first, so that a write that fails half way is looked at too.
        if (Module["fileWritten"]) Module["fileWritten"](file.path);
        for (var m = 0; m < parts.length; m++) {
          num += FS.write(file.stream, HEAP8, parts[m][0], parts[m][1]);
        }
      }
      HEAPU32[pnum >> 2] = num;
      return 0;
    } catch (e) {
      if (typeof FS == "undefined" || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },

  fd_read__deps: ["$FS", "$Asyncify", "$openFile"],
  fd_read__sig: "iiiii",
  fd_read: function (fd, iov, iovcnt, pnum) {
    if (fd !== 0) {
      try {
        var stream = openFile(fd).stream;
        var num = 0;
        for (var i = 0; i < iovcnt; i++) {
          var len = HEAPU32[(iov + i * 8 + 4) >> 2];
          var got = FS.read(stream, HEAP8, HEAPU32[(iov + i * 8) >> 2], len);
          num += got;
          if (got < len) break; // the file's end
        }
        HEAPU32[pnum >> 2] = num;
        return 0;
      } catch (e) {
        if (typeof FS == "undefined" || !(e instanceof FS.ErrnoError)) throw e;
        return e.errno;
      }
    }
    // The C library reads into its caller's buffer and its own in one call:
    // the input fills every buffer in turn, not just the first.
    var room = 0;
    for (var r = 0; r < iovcnt; r++) {
      room += HEAPU32[(iov + r * 8 + 4) >> 2];
    }
    return Asyncify.handleSleep(function (wakeUp) {
      Module["consoleInput"](room, function (bytes) {
        var given = 0;
        for (var k = 0; k < iovcnt && given < bytes.length; k++) {
          var ptr = HEAPU32[(iov + k * 8) >> 2];
          var len = Math.min(HEAPU32[(iov + k * 8 + 4) >> 2], bytes.length - given);
          HEAPU8.set(bytes.subarray(given, given + len), ptr);
          given += len;
        }
        HEAPU32[pnum >> 2] = given;
        wakeUp(0);
      });
    });
  },
});
