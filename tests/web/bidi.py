"""A headless Firefox driven over WebDriver BiDi, with the same methods as
devtools.Browser that the web page's tests use, so that they run the same
cases in a second engine.

Each Browser runs in a fresh profile. Needs Debian's firefox-esr and
python3-websockets; no geckodriver: Firefox speaks BiDi itself."""

import asyncio
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading

import websockets

from devtools import PageDriver

FIREFOX = os.environ.get("QUORL_FIREFOX", "/usr/bin/firefox-esr")
# Firefox plays no sound without a sound device (its audio stays
# suspended): each browser gets a PulseAudio of its own with a null sink.
PULSEAUDIO = os.environ.get("QUORL_PULSEAUDIO", "/usr/bin/pulseaudio")

# A profile that starts quietly: no first-run pages, no updates, no
# telemetry, no network of its own; pages may play sound without a gesture
# check of their own beyond the browser's.
PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.cache.disk.enable": False,
    "browser.cache.memory.enable": False,
    "remote.prefs.recommended": True,
    "dom.w3c_touch_events.enabled": 1,
}

# WebDriver's code points for the keys that type no character.
WEBDRIVER_KEYS = {
    "ArrowUp": "\ue013", "ArrowDown": "\ue015", "ArrowLeft": "\ue012", "ArrowRight": "\ue014",
    "Home": "\ue011", "End": "\ue010", "PageUp": "\ue00e", "PageDown": "\ue00f", "Insert": "\ue016",
    "Delete": "\ue017", "F1": "\ue031", "F2": "\ue032", "Escape": "\ue00c", "Backspace": "\ue003",
    "Tab": "\ue004", "Enter": "\ue007", " ": " ",
}
# DevTools' modifier bits, as the tests give them, and WebDriver's keys.
MODIFIERS = [(1, "\ue00a"), (2, "\ue009"), (8, "\ue008")]  # Alt, Ctrl, Shift


class BidiError(Exception):
    pass


def remote_value(value):
    """A BiDi remote value as the Python value it stands for."""
    kind = value.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean"):
        return value["value"]
    if kind == "number":
        number = value["value"]
        return {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"), "-Infinity": float("-inf")}.get(number, number) \
            if isinstance(number, str) else number
    if kind == "bigint":
        return int(value["value"])
    if kind in ("array", "set"):
        return [remote_value(item) for item in value.get("value", [])]
    if kind in ("object", "map"):
        return {(key if isinstance(key, str) else remote_value(key)): remote_value(item)
                for key, item in value.get("value", [])}
    return None


class Browser(PageDriver):
    """One headless Firefox with one tab, in a BiDi session of its own."""

    engine = "firefox"
    Error = BidiError

    def __init__(self):
        self.profile = None
        self.process = None
        self.socket = None
        self.context = None
        self.next_id = 0
        self.pending = {}
        self.events = []
        self.console = []
        self.exceptions = []
        self.ratio = 1
        self.sound = None

    async def start(self, width=1280, height=860, ratio=1, touch=False):
        self.profile = tempfile.mkdtemp(prefix="quorl-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w", encoding="utf-8") as file:
            for name, value in PREFERENCES.items():
                file.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        environment = dict(os.environ, MOZ_HEADLESS="1", MOZ_CRASHREPORTER_DISABLE="1")
        if os.path.exists(PULSEAUDIO):
            environment["PULSE_SERVER"] = await self._start_sound()
        self.process = subprocess.Popen(
            [FIREFOX, "--headless", "--no-remote", "--remote-debugging-port", "0", "--profile", self.profile,
             "about:blank"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env=environment)
        url = await asyncio.get_running_loop().run_in_executor(None, self._bidi_url)
        self.socket = await websockets.connect(url + "/session", max_size=None, ping_interval=None)
        self.reader = asyncio.ensure_future(self._read())
        await self.send("session.new", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": True}}})
        await self.send("session.subscribe", {"events": ["log.entryAdded", "browsingContext.load"]})
        tree = await self.send("browsingContext.getTree", {"maxDepth": 0})
        self.context = tree["contexts"][0]["context"]
        await self.set_metrics(width, height, ratio, touch)
        return self

    async def _start_sound(self):
        """A PulseAudio that plays into a null sink, on a socket in the
        profile; its address for PULSE_SERVER."""
        socket = os.path.join(self.profile, "pulse-native")
        self.sound = subprocess.Popen(
            [PULSEAUDIO, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--system=no",
             "--load=module-null-sink sink_name=quorl", "--load=module-native-protocol-unix socket=%s auth-anonymous=1" % socket],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=dict(os.environ, HOME=self.profile, XDG_RUNTIME_DIR=self.profile))
        for _ in range(200):
            if os.path.exists(socket):
                break
            await asyncio.sleep(0.025)
        return "unix:" + socket

    def _bidi_url(self):
        for line in self.process.stderr:
            match = re.search(rb"WebDriver BiDi listening on (ws://\S+)", line)
            if match:
                threading.Thread(target=lambda: [None for _ in self.process.stderr], daemon=True).start()
                return match.group(1).decode()
        raise BidiError("firefox did not start")

    async def _read(self):
        try:
            async for text in self.socket:
                message = json.loads(text)
                if message.get("id") in self.pending:
                    future = self.pending.pop(message["id"])
                    if future.done():
                        continue
                    if message.get("type") == "error":
                        future.set_exception(BidiError("%s: %s" % (message.get("error"), message.get("message"))))
                    else:
                        future.set_result(message.get("result", {}))
                    continue
                method, params = message.get("method"), message.get("params", {})
                if method == "log.entryAdded":
                    if params.get("type") == "javascript" and params.get("level") == "error":
                        self.exceptions.append(params.get("text", ""))
                    else:
                        self.console.append(params.get("text", ""))
                self.events.append((method, params))
        except websockets.ConnectionClosed:
            pass

    async def send(self, method, params=None):
        self.next_id += 1
        future = asyncio.get_running_loop().create_future()
        self.pending[self.next_id] = future
        await self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params or {}}))
        return await asyncio.wait_for(future, 30)

    async def set_metrics(self, width, height, ratio=1, mobile=False):
        """The viewport in CSS pixels and the device pixel ratio. (Firefox
        emulates no phone beyond that: touch comes from the touch actions.)"""
        self.ratio = ratio
        await self.send("browsingContext.setViewport", {"context": self.context,
                                                        "viewport": {"width": width, "height": height},
                                                        "devicePixelRatio": ratio})

    async def before_load(self, script):
        """Runs `script` in every page from now on, before the page's own."""
        await self.send("script.addPreloadScript", {"functionDeclaration": "() => { %s; }" % script,
                                                     "contexts": [self.context]})

    async def evaluate(self, expression, await_promise=True):
        result = await self.send("script.evaluate", {"expression": expression, "target": {"context": self.context},
                                                     "awaitPromise": await_promise, "resultOwnership": "none",
                                                     "userActivation": False})
        if result.get("type") == "exception":
            raise BidiError("%s: %s" % (expression[:80], result["exceptionDetails"].get("text")))
        return remote_value(result["result"])

    async def navigate(self, url, ready="typeof quorlPage == 'object' && quorlPage.stats.frames > 0"):
        # By way of a blank page: a change of fragment alone loads nothing.
        await self.send("browsingContext.navigate", {"context": self.context, "url": "about:blank", "wait": "complete"})
        await self.send("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})
        if ready:
            await self.wait_for(ready)

    async def actions(self, *sources):
        await self.send("input.performActions", {"context": self.context, "actions": list(sources)})

    async def key(self, key, code=None, vk=0, text=None, modifiers=0):
        value = WEBDRIVER_KEYS.get(key, text if text is not None else key)
        held = [webdriver for bit, webdriver in MODIFIERS if modifiers & bit]
        steps = [{"type": "keyDown", "value": k} for k in held]
        steps += [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
        steps += [{"type": "keyUp", "value": k} for k in reversed(held)]
        await self.actions({"type": "key", "id": "keyboard", "actions": steps})

    def _finger(self, steps):
        return {"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"}, "actions": steps}

    async def touch(self, x, y):
        await self.actions(self._finger([{"type": "pointerMove", "x": round(x), "y": round(y)},
                                         {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]))

    async def touch_start(self, x, y):
        await self.actions(self._finger([{"type": "pointerMove", "x": round(x), "y": round(y)},
                                         {"type": "pointerDown", "button": 0}]))

    async def touch_move(self, x, y):
        await self.actions(self._finger([{"type": "pointerMove", "x": round(x), "y": round(y)}]))

    async def touch_end(self):
        await self.actions(self._finger([{"type": "pointerUp", "button": 0}]))

    async def two_finger_tap(self, first, second):
        """The second finger down while the first is, up first. (Firefox
        takes one touch a tick: two in the same tick are one.)"""
        up = {"type": "pointerUp", "button": 0}
        await self.actions(
            {"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"},
             "actions": [{"type": "pointerMove", "x": round(first[0]), "y": round(first[1])}, {"type": "pointerDown", "button": 0},
                         {"type": "pause"}, {"type": "pause"}, up]},
            {"type": "pointer", "id": "finger2", "parameters": {"pointerType": "touch"},
             "actions": [{"type": "pause"}, {"type": "pointerMove", "x": round(second[0]), "y": round(second[1])},
                         {"type": "pointerDown", "button": 0}, up, {"type": "pause"}]})

    # The mouse: `button` 0 the primary, 1 the middle, 2 the right one.
    def _mouse(self, steps):
        return {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps}

    async def mouse_over(self, x, y):
        await self.actions(self._mouse([{"type": "pointerMove", "x": round(x), "y": round(y)}]))

    async def mouse_press(self, x, y, button=0):
        self.held = button
        await self.actions(self._mouse([{"type": "pointerMove", "x": round(x), "y": round(y)},
                                        {"type": "pointerDown", "button": button}]))

    async def mouse_move(self, x, y):
        await self.actions(self._mouse([{"type": "pointerMove", "x": round(x), "y": round(y)}]))

    async def mouse_release(self, x, y):
        await self.actions(self._mouse([{"type": "pointerMove", "x": round(x), "y": round(y)},
                                        {"type": "pointerUp", "button": self.held}]))

    async def capture(self):
        """The page as Firefox captures it, a PNG in base64."""
        return (await self.send("browsingContext.captureScreenshot", {"context": self.context}))["data"]

    async def print_pdf(self):
        """The page printed on A4 with the page's own margins, as PDF bytes."""
        import base64
        printed = await self.send("browsingContext.print", {
            "context": self.context, "page": {"width": 21.0, "height": 29.7},
            "margin": {"top": 1.5, "bottom": 1.5, "left": 1.5, "right": 1.5}, "shrinkToFit": False,
            "background": False})
        return base64.b64decode(printed["data"])

    async def close(self):
        try:
            if self.socket:
                await self.send("browser.close")
        except Exception:
            pass
        if self.process:
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.socket:
            await self.socket.close()
        if self.sound:
            self.sound.terminate()
            try:
                self.sound.wait(5)
            except subprocess.TimeoutExpired:
                self.sound.kill()
                self.sound.wait()
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
