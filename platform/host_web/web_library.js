// The browser host's imports: each hands its work to the page's host object (web/page.js), set
// as Module.diskHost before the WebAssembly starts. The waits unwind the WebAssembly stack
// (ASYNCIFY) and rewind it when the page wakes them.
mergeInto(LibraryManager.library, {
  web_take: function () { Module.diskHost.take(); },
  web_frame: function () { Module.diskHost.frame(); },
  web_bell: function () { Module.diskHost.bell(); },
  web_key_take: function () { return Module.diskHost.keyTake(); },
  web_key_count: function () { return Module.diskHost.keyCount(); },
  web_key_drop: function () { Module.diskHost.keyDrop(); },
  web_key_wait: function (timeout) {
    return Asyncify.handleSleep(function (wake) { Module.diskHost.keyWait(timeout, wake); });
  },
  web_sleep: function (ms) {
    return Asyncify.handleSleep(function (wake) { Module.diskHost.sleep(ms, wake); });
  },
  web_yield: function () {
    return Asyncify.handleSleep(function (wake) { Module.diskHost.yieldNow(wake); });
  },
  web_tone: function (hertz) { Module.diskHost.tone(hertz); },
  web_tone_off: function () { Module.diskHost.toneOff(); },
  web_print: function (bytes, length) {
    return Module.diskHost.print(HEAPU8.slice(bytes, bytes + length));
  },
  web_program_ended: function (code) { Module.diskHost.programEnded(code); },
});
