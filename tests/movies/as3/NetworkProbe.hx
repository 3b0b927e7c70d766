// An ActionScript 3 test movie that tries the network: its FlashVar
// firstIndex is a port on 127.0.0.1. It loads from there with a URLLoader and
// a Loader, connects a Socket, and runs page JavaScript that fetches from
// there through ExternalInterface.call; the same loads of a file the book
// does not have show what a missing file gives. Each outcome is reported as
// the Linux end-to-end tests' step movie reports (a shell open of
// http://report.invalid/as3/<seq>/<name>=<u | v + escaped value>); "done"
// comes last, after at most fifteen seconds.
import flash.display.Loader;
import flash.display.Sprite;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.SecurityErrorEvent;
import flash.external.ExternalInterface;
import flash.net.Socket;
import flash.net.URLLoader;
import flash.net.URLRequest;
import flash.text.TextField;
import flash.utils.Timer;
import flash.events.TimerEvent;

class NetworkProbe extends Sprite {
  var seq = 0;
  var pending = new Map<String, Bool>();
  var finished = false;
  var loaders:Array<Dynamic> = [];  // kept until they answer

  static function main() {
    flash.Lib.current.addChild(new NetworkProbe());
  }

  function new() {
    super();
    var params:Dynamic = flash.Lib.current.loaderInfo.parameters;
    var port:String = params.firstIndex == null ? "0" : Std.string(params.firstIndex);
    var base = "http://127.0.0.1:" + port + "/";
    var field = new TextField();
    field.width = 600;
    field.text = "ActionScript 3 network probe: " + base;
    addChild(field);

    urlLoader("urlloader", base + "urlloader");
    urlLoader("urlloader_missing", "missing.txt");
    loader("loader", base + "loader.swf");
    loader("loader_missing", "missing.swf");
    socket("socket", "127.0.0.1", Std.parseInt(port));
    var ran:Dynamic = ExternalInterface.call("(function (u) { fetch(u); return 'ran'; })", base + "as3-js");
    report("js", ran == null ? null : Std.string(ran));

    var deadline = new Timer(15000, 1);
    deadline.addEventListener(TimerEvent.TIMER, function(_) {
      for (name in pending.keys()) report(name, "pending");
      pending = new Map<String, Bool>();
      finish();
    });
    deadline.start();
  }

  function report(name:String, value:Null<String>) {
    var text = value == null ? "u" : "v" + StringTools.urlEncode(value);
    flash.Lib.fscommand("", "http://report.invalid/as3/" + (seq++) + "/" + name + "=" + text);
  }

  function settle(name:String, value:String) {
    if (!pending.exists(name)) return;
    pending.remove(name);
    report(name, value);
    if (!pending.keys().hasNext()) finish();
  }

  function finish() {
    if (finished) return;
    finished = true;
    report("done", "yes");
  }

  function urlLoader(name:String, url:String) {
    pending.set(name, true);
    var l = new URLLoader();
    loaders.push(l);
    l.addEventListener(Event.COMPLETE, function(_) settle(name, "loaded:" + Std.string(l.data)));
    l.addEventListener(IOErrorEvent.IO_ERROR, function(_) settle(name, "ioerror"));
    l.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(_) settle(name, "securityerror"));
    try {
      l.load(new URLRequest(url));
    } catch (e:Dynamic) {
      settle(name, "thrown");
    }
  }

  function loader(name:String, url:String) {
    pending.set(name, true);
    var l = new Loader();
    loaders.push(l);
    l.contentLoaderInfo.addEventListener(Event.COMPLETE, function(_) settle(name, "loaded"));
    l.contentLoaderInfo.addEventListener(IOErrorEvent.IO_ERROR, function(_) settle(name, "ioerror"));
    l.contentLoaderInfo.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(_) settle(name, "securityerror"));
    try {
      l.load(new URLRequest(url));
    } catch (e:Dynamic) {
      settle(name, "thrown");
    }
  }

  function socket(name:String, host:String, port:Int) {
    pending.set(name, true);
    var s = new Socket();
    loaders.push(s);
    s.addEventListener(Event.CONNECT, function(_) settle(name, "connected"));
    s.addEventListener(IOErrorEvent.IO_ERROR, function(_) settle(name, "ioerror"));
    s.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(_) settle(name, "securityerror"));
    try {
      s.connect(host, port);
    } catch (e:Dynamic) {
      settle(name, "thrown");
    }
  }
}
