"""A headless Chromium driven over its DevTools protocol, and a local web
server for the page, for the web page's tests and benchmarks.

Each Browser runs in a fresh profile with the cache off, so that no earlier
build is ever served. Needs Debian's chromium and python3-websockets."""

import asyncio
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading

import websockets

CHROMIUM = os.environ.get("QUORL_CHROMIUM", "/usr/bin/chromium")


class Server:
    """http.server on 127.0.0.1 serving one folder, in a thread."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.requests = QuietHandler.requests

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    requests = []
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                             ".js": "text/javascript"})

    def log_message(self, *args):
        QuietHandler.requests.append(self.path)


class DevToolsError(Exception):
    pass


class PageDriver:
    """What the tests do the same way in every engine, on top of an
    engine's evaluate() and capture() (a PNG of the page, base64)."""

    Error = DevToolsError

    async def wait_for(self, expression, timeout=10.0):
        deadline = asyncio.get_running_loop().time() + timeout
        while True:
            try:
                value = await self.evaluate(expression)
            except self.Error:
                value = None
            if value:
                return value
            if asyncio.get_running_loop().time() > deadline:
                raise self.Error("timed out waiting for " + expression)
            await asyncio.sleep(0.02)

    async def screenshot(self, analysis):
        """What the page shows, as the browser captures it: the PNG is
        decoded by the page itself and `analysis`, a JavaScript function of
        (rgba, width, height), runs on its pixels there."""
        shot = await self.capture()
        return await self.evaluate(
            "(async () => { const image = await createImageBitmap(await (await fetch('data:image/png;base64,%s')).blob());"
            " const canvas = new OffscreenCanvas(image.width, image.height); const pen = canvas.getContext('2d');"
            " pen.drawImage(image, 0, 0); const rgba = pen.getImageData(0, 0, image.width, image.height).data;"
            " return (%s)(rgba, image.width, image.height); })()" % (shot, analysis))


class Browser(PageDriver):
    """One headless Chromium with one page, attached in flat mode."""

    engine = "chromium"

    def __init__(self):
        self.profile = None
        self.process = None
        self.socket = None
        self.session = None
        self.next_id = 0
        self.pending = {}
        self.events = []
        self.event_waiters = []
        self.console = []
        self.exceptions = []

    async def start(self, width=1280, height=860, ratio=1, touch=False):
        self.profile = tempfile.mkdtemp(prefix="quorl-chromium-")
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--remote-debugging-port=0", "--user-data-dir=" + self.profile,
                 "--window-size=%d,%d" % (width, height)]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        self.process = subprocess.Popen([CHROMIUM] + flags + ["about:blank"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        url = await asyncio.get_running_loop().run_in_executor(None, self._devtools_url)
        self.socket = await websockets.connect(url, max_size=None, ping_interval=None)
        self.reader = asyncio.ensure_future(self._read())
        targets = await self.send("Target.getTargets")
        page = next(t for t in targets["targetInfos"] if t["type"] == "page")
        attached = await self.send("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True})
        self.session = attached["sessionId"]
        for domain in ("Page", "Runtime", "Network"):
            await self.call(domain + ".enable")
        await self.call("Network.setCacheDisabled", {"cacheDisabled": True})
        await self.call("Emulation.setDeviceMetricsOverride",
                        {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch})
        if touch:
            await self.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        return self

    def _devtools_url(self):
        for line in self.process.stderr:
            match = re.search(rb"DevTools listening on (ws://\S+)", line)
            if match:
                # Keep reading so that chromium never blocks on a full pipe.
                threading.Thread(target=lambda: [None for _ in self.process.stderr], daemon=True).start()
                return match.group(1).decode()
        raise DevToolsError("chromium did not start")

    async def _read(self):
        try:
            await self._dispatch()
        except websockets.ConnectionClosed:
            pass

    async def _dispatch(self):
        async for text in self.socket:
            message = json.loads(text)
            if "id" in message:
                future = self.pending.pop(message["id"], None)
                if future and not future.done():
                    if "error" in message:
                        future.set_exception(DevToolsError("%s" % message["error"]))
                    else:
                        future.set_result(message.get("result", {}))
                continue
            method = message.get("method")
            params = message.get("params", {})
            if method == "Runtime.consoleAPICalled":
                self.console.append(" ".join(str(a.get("value", a.get("description"))) for a in params["args"]))
            elif method == "Runtime.exceptionThrown":
                self.exceptions.append(params["exceptionDetails"].get("exception", {}).get("description", ""))
            self.events.append((method, params))
            for waiter in list(self.event_waiters):
                if waiter[0] == method and not waiter[1].done():
                    waiter[1].set_result(params)

    async def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        future = asyncio.get_running_loop().create_future()
        self.pending[self.next_id] = future
        await self.socket.send(json.dumps(message))
        return await asyncio.wait_for(future, 30)

    async def call(self, method, params=None):
        return await self.send(method, params, self.session)

    def expect_event(self, method):
        future = asyncio.get_running_loop().create_future()
        self.event_waiters.append((method, future))
        return future

    async def evaluate(self, expression, await_promise=True):
        result = await self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                      "awaitPromise": await_promise, "userGesture": False})
        if "exceptionDetails" in result:
            raise DevToolsError("%s: %s" % (expression[:80], result["exceptionDetails"]))
        return result["result"].get("value")

    async def navigate(self, url, ready="typeof quorlPage == 'object' && quorlPage.stats.frames > 0"):
        # By way of a blank page: a change of fragment alone loads nothing.
        await self.call("Page.navigate", {"url": "about:blank"})
        loaded = self.expect_event("Page.loadEventFired")
        await self.call("Page.navigate", {"url": url})
        await asyncio.wait_for(loaded, 20)
        if ready:
            await self.wait_for(ready)

    async def key(self, key, code=None, vk=0, text=None, modifiers=0):
        down = {"type": "keyDown" if text is None else "keyDown", "key": key, "code": code or key,
                "windowsVirtualKeyCode": vk, "modifiers": modifiers}
        if text is not None:
            down["text"] = text
        await self.call("Input.dispatchKeyEvent", down)
        await self.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code or key,
                                                   "windowsVirtualKeyCode": vk, "modifiers": modifiers})

    async def touch(self, x, y):
        point = [{"x": x, "y": y}]
        await self.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        await self.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    async def two_finger_tap(self, first, second):
        """The second finger down while the first is. (Chromium lifts the
        first first.)"""
        points = [{"x": first[0], "y": first[1], "id": 1}, {"x": second[0], "y": second[1], "id": 2}]
        await self.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": points[:1]})
        await self.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": points})
        await self.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": points[:1]})
        await self.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    # The mouse: `button` 0 the primary, 1 the middle, 2 the right one.
    BUTTONS = ["left", "middle", "right"]

    async def mouse_over(self, x, y):
        await self.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y, "button": "none", "buttons": 0})

    async def mouse_press(self, x, y, button=0):
        await self.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
        await self.call("Input.dispatchMouseEvent", {"type": "mousePressed", "x": x, "y": y, "button": self.BUTTONS[button],
                                                     "buttons": [1, 4, 2][button], "clickCount": 1})
        self.held = button

    async def mouse_move(self, x, y):
        await self.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y, "button": self.BUTTONS[self.held],
                                                     "buttons": [1, 4, 2][self.held]})

    async def mouse_release(self, x, y):
        await self.call("Input.dispatchMouseEvent", {"type": "mouseReleased", "x": x, "y": y, "button": self.BUTTONS[self.held],
                                                     "buttons": 0, "clickCount": 1})

    async def before_load(self, script):
        """Runs `script` in every page from now on, before the page's own."""
        await self.call("Page.addScriptToEvaluateOnNewDocument", {"source": script})

    async def set_metrics(self, width, height, ratio=1, mobile=False):
        await self.call("Emulation.setDeviceMetricsOverride",
                        {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile})

    async def touch_start(self, x, y):
        await self.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})

    async def touch_move(self, x, y):
        await self.call("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [{"x": x, "y": y}]})

    async def touch_end(self):
        await self.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    async def print_pdf(self):
        """The page printed with its own page size and margins, as PDF bytes."""
        import base64
        return base64.b64decode((await self.call("Page.printToPDF", {"preferCSSPageSize": True}))["data"])

    async def capture(self):
        """The page as the browser's compositor shows it, a PNG in base64."""
        return (await self.call("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": False}))["data"]

    async def close(self):
        try:
            if self.socket:
                await self.send("Browser.close")
        except Exception:
            pass
        if self.process:
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.socket:
            await self.socket.close()
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)


def run(coroutine):
    return asyncio.run(coroutine)
