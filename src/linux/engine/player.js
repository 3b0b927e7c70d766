"use strict";
// The viewer's side of its web page: one Ruffle player, driven by the viewer
// through vellix.configure, vellix.load, vellix.set and vellix.blank, and
// reporting the movie's FSCommands ("fscommand") and its own state
// ("engine") to the viewer. Texts arrive as function arguments, never pasted
// into code. The viewer's message handlers are not in this script's world:
// a relay of the viewer's, in the top frame alone, takes each message from a
// "vellix-message" event on the document and posts it.
(() => {
  // Every message names the view the page was configured for last: the
  // viewer gives a popup's page to the next popup once the first has closed.
  const send = (channel, first, second = "") => {
    const message = [channel, String(first), String(second)].concat(settings ? [String(settings.view)] : []);
    document.dispatchEvent(new CustomEvent("vellix-message", { detail: JSON.stringify(message) }));
  };

  const BRIDGE_READY = "vellix_bridge_ready";
  let settings = null;     // from configure: the player's fixed options
  let player = null;
  let playerBackground = null;  // the stage colour the bridge player was made with
  let bridgeReady = false;
  let queued = [];         // [name, value] pairs waiting for the bridge
  let started = false;     // the player has its movie (or its bridge)
  let failed = false;      // its start failure has been reported

  function callBridge(name, ...args) {
    try {
      return player.ruffle().callExternalInterface(name, ...args);
    } catch (e) {
      send("engine", "error", name + ": " + e);
      return undefined;
    }
  }

  // The bridge drops the value's first character: Ruffle would turn an
  // empty or blank text into "null" on its way into the movie.
  function setVariable(name, value) {
    callBridge("SetVariable", name, "=" + value);
  }

  function removePlayer() {
    if (player) player.remove();
    player = null;
    playerBackground = null;
    bridgeReady = false;
    queued = [];
    started = false;
    failed = false;
  }

  // An error that escapes Ruffle before its movie came leaves the player
  // waiting for ever (a fault inside its WebAssembly does that, rarely): the
  // viewer is told, once, and may start the page anew.
  // Once the movie plays, such an error is only told (once): the movie may
  // have stopped with it.
  function startFailed(what) {
    if (!player || failed) return;
    failed = true;
    if (started) send("engine", "error", "the movie player failed: " + String(what));
    else send("engine", "start-failed", String(what));
  }
  // What the page's policy refused (a movie's load from the network, its
  // ExternalInterface.call) is told to the viewer.
  document.addEventListener("securitypolicyviolation", (e) =>
    send("engine", "refused", e.effectiveDirective + " " + e.blockedURI));
  window.addEventListener("error", (e) => startFailed(e.error || e.message));
  window.addEventListener("unhandledrejection", (e) => startFailed(e.reason));

  function makePlayer(background) {
    removePlayer();
    player = window.RufflePlayer.newest().createPlayer();
    send("engine", "player-made");
    document.getElementById("stage").appendChild(player);
    player.ruffle().addFSCommandHandler((command, args) => {
      if (command === BRIDGE_READY) {
        bridgeReady = true;
        started = true;
        const waiting = queued;
        queued = [];
        for (const [name, value] of waiting) setVariable(name, value);
        send("engine", "bridge-ready", args);
        return true;
      }
      send("fscommand", command, args);
      return true;
    });
    player.addEventListener("loadedmetadata", () => {
      started = true;
      send("engine", "movie-ready");
    });
    player.addEventListener("loadeddata", () => send("engine", "movie-loaded"));
    playerBackground = background;
  }

  // For --timings: the frame after the book's movie took _level0 from the
  // bridge (whose FlashVar "movie" goes with it), or after a movie loaded
  // directly.
  function watchFirstFrame(direct) {
    if (!settings.reportFirstFrame) return;
    const check = () => {
      if (!player) return;
      const arrived = direct ? player.ruffle().readyState === 2 : bridgeReady && !callBridge("GetVariable", "_level0.movie");
      if (arrived) requestAnimationFrame(() => send("engine", "first-frame"));
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  }

  function options(extra) {
    return Object.assign({}, settings.options, extra);
  }

  window.vellix = {
    configure(given) {
      removePlayer();
      settings = given;
      window.RufflePlayer = window.RufflePlayer || {};
      window.RufflePlayer.config = { publicPath: given.publicPath, polyfills: false };
      send("engine", "configured");
    },

    // movie: {way: "bridge" | "direct", url, background, flashVars, later}
    load(movie) {
      send("engine", "load-asked", movie.way);
      if (movie.way === "bridge") {
        if (player && bridgeReady && playerBackground === movie.background) {
          callBridge("LoadMovie", movie.url);
        } else {
          makePlayer(movie.background);
          player.ruffle().load(options({
            url: settings.bridge,
            backgroundColor: movie.background,
            parameters: { movie: movie.url },
          })).catch((e) => send("engine", "error", String(e)));
        }
        for (const pair of movie.later) this.set(pair);
        watchFirstFrame(false);
        return;
      }
      makePlayer(null);
      player.ruffle().load(options({
        url: movie.url,
        backgroundColor: movie.background,
        parameters: Object.fromEntries(movie.flashVars),
      })).catch((e) => send("engine", "error", String(e)));
      watchFirstFrame(true);
    },

    set([name, value]) {
      if (player && bridgeReady) setVariable(name, value);
      else if (player) queued.push([name, value]);
    },

    blank() {
      removePlayer();
    },
  };

  send("engine", "page-ready");
})();
