// The tool's standard input and output in the page: the page's console.
// Every other file goes to the in-memory file system as usual.
//
// Module.consoleOutput(bytes) receives what each flush of standard output
// writes, so a prompt that ends without a line end shows at once.
// Module.consoleInput(room, deliver) is asked for input: it calls
// deliver(bytes) with 1 to `room` bytes as soon as the user has sent some.
// The tool waits meanwhile (asyncify). The page never ends the input: a
// session ends when the tool exits of its own accord.
//
// Written against emscripten 3.1.6, whose fd_write and fd_read these
// replace. Other descriptors (the tool's two files) go on through its
// internal SYSCALLS.doWritev and doReadv, as the originals do: no public
// call writes or reads an iovec array on a descriptor. Check both names on
// a change of emscripten.

mergeInto(LibraryManager.library, {
  fd_write__deps: ["$SYSCALLS", "$FS"],
  fd_write__sig: "iiiii",
  fd_write: function (fd, iov, iovcnt, pnum) {
    try {
      var num = 0;
      if (fd === 1) {
        var parts = [];
        for (var i = 0; i < iovcnt; i++) {
          var ptr = HEAPU32[(iov + i * 8) >> 2];
          var len = HEAPU32[(iov + i * 8 + 4) >> 2];
          parts.push(HEAPU8.slice(ptr, ptr + len));
          num += len;
        }
        var bytes = new Uint8Array(num);
        for (var at = 0, j = 0; j < parts.length; at += parts[j].length, j++) {
          bytes.set(parts[j], at);
        }
        Module["consoleOutput"](bytes);
      } else {
        num = SYSCALLS.doWritev(SYSCALLS.getStreamFromFD(fd), iov, iovcnt);
      }
      HEAPU32[pnum >> 2] = num;
      return 0;
    } catch (e) {
      if (typeof FS == "undefined" || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },

  fd_read__deps: ["$SYSCALLS", "$FS", "$Asyncify"],
  fd_read__sig: "iiiii",
  fd_read: function (fd, iov, iovcnt, pnum) {
    if (fd !== 0) {
      try {
        HEAPU32[pnum >> 2] = SYSCALLS.doReadv(SYSCALLS.getStreamFromFD(fd), iov, iovcnt);
        return 0;
      } catch (e) {
        if (typeof FS == "undefined" || !(e instanceof FS.ErrnoError)) throw e;
        return e.errno;
      }
    }
    // The C library reads into its caller's buffer and its own in one call:
    // the input fills every buffer in turn, not just the first.
    var room = 0;
    for (var i = 0; i < iovcnt; i++) {
      room += HEAPU32[(iov + i * 8 + 4) >> 2];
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
