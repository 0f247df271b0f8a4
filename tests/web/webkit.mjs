// WebKit for the browser tests: WebKitGTK's MiniBrowser under an Xvfb of its
// own, driven by Debian's WebKitWebDriver over WebDriver classic through
// selenium-webdriver, behind the part of puppeteer's page API that the
// suites use, so that a suite runs the same cases in all three engines.
//
// What WebDriver classic has not, and how it is had here:
// - a script before the page's own (puppeteer's evaluateOnNewDocument): the
//   tests' own static server writes it into the page it serves (see
//   `preload`); a page that another server serves, or that the service
//   worker answers, gets it only right after its load;
// - the page's errors: a listener that the same script puts first, read
//   back with each command (so an error after a case's last command is not
//   seen);
// - contexts: there is one session, one store of the browser's data; a
//   context is the set of windows that it opened, which its close closes.
//   The suites give each case a server of its own, so each case has an
//   origin of its own, and so storage, service workers and caches of its own;
// - a host name taken for 127.0.0.1: a proxy of its own (hostProxy);
// - a device scale factor, touch and scripting turned off: none.
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import path from "node:path";

const kMiniBrowser =
  process.env.MINIBROWSER ||
  [
    "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
    "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
    "/usr/libexec/webkit2gtk-4.1/MiniBrowser",
  ].find((f) => fs.existsSync(f)) ||
  "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// WebDriver's codes of the named keys (KeyboardEvent.key).
const kKeys = {
  Enter: "\uE007",
  Escape: "\uE00C",
  Backspace: "\uE003",
  Tab: "\uE004",
  F11: "\uE03B",
  F12: "\uE03C",
  ArrowUp: "\uE013",
  ArrowDown: "\uE015",
  ArrowLeft: "\uE012",
  ArrowRight: "\uE014",
  Home: "\uE011",
  End: "\uE010",
  Delete: "\uE017",
  " ": " ",
};

// The collector of the page's errors: uncaught exceptions, rejections
// nobody took and console.error, kept until a command reads them.
function collectErrors() {
  if (window.vmWebKitErrors) return;
  const errors = (window.vmWebKitErrors = []);
  window.addEventListener("error", (e) =>
    errors.push(["pageerror", e.error && e.error.message ? e.error.message : e.message]),
  );
  window.addEventListener("unhandledrejection", (e) => errors.push(["pageerror", String(e.reason)]));
  const error = console.error;
  console.error = function (...args) {
    errors.push(["console", args.map(String).join(" ")]);
    return error.apply(this, args);
  };
}

// An Xvfb on a display that no other server has (-displayfd: the server
// takes the first free one and writes its number once it accepts clients).
function startXvfb(dir) {
  return new Promise((resolve, reject) => {
    const log = fs.openSync(path.join(dir, "xvfb.log"), "w");
    const x = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "2560x1600x24", "-nolisten", "tcp", "-noreset"], {
      stdio: ["ignore", log, log, "pipe"],
    });
    let number = "";
    x.once("error", reject);
    x.once("exit", (code) =>
      reject(new Error(`Xvfb ended at once (${code}): ` + fs.readFileSync(path.join(dir, "xvfb.log"), "utf8"))),
    );
    x.stdio[3].on("data", (d) => {
      number += d;
      if (number.includes("\n")) resolve({ display: `:${number.trim()}`, process: x });
    });
  });
}

const freePort = () =>
  new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

// WebKitWebDriver on a free port, once it answers; a port that another
// process took between the look and the start is tried again with another.
async function startDriver(env, dir) {
  for (let attempt = 0; ; ++attempt) {
    const port = await freePort();
    const log = fs.openSync(path.join(dir, `driver-${attempt}.log`), "w");
    const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
      env,
      stdio: ["ignore", log, log],
    });
    let ended = null;
    driver.once("exit", (code) => (ended = code ?? "signal"));
    driver.once("error", (e) => (ended = e.message));
    const until = Date.now() + 30000;
    for (;;) {
      if (ended !== null) break;
      try {
        const r = await fetch(`http://127.0.0.1:${port}/status`);
        if (r.ok) return { url: `http://127.0.0.1:${port}`, process: driver };
      } catch {}
      if (Date.now() > until) {
        driver.kill();
        throw new Error("WebKitWebDriver did not answer within 30 s");
      }
      await new Promise((next) => setTimeout(next, 20));
    }
    if (attempt >= 2) {
      throw new Error(
        `WebKitWebDriver ended (${ended}): ` + fs.readFileSync(path.join(dir, `driver-${attempt}.log`), "utf8"),
      );
    }
  }
}

// The processes below `pid`, from each process's parent in /proc.
function descendants(pid) {
  const parent = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, "utf8");
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {} // ended meanwhile
  }
  const below = [];
  const visit = (p) => {
    for (const [child, of] of parent) {
      if (of === p) {
        below.push(child);
        visit(child);
      }
    }
  };
  visit(pid);
  return below;
}

// Waits until the processes `pids` (all started here, through the driver)
// have ended; those left after 10 s are killed.
async function ended(pids) {
  const alive = () => pids.filter((p) => fs.existsSync(`/proc/${p}`) && !isZombie(p));
  const until = Date.now() + 10000;
  while (alive().length > 0 && Date.now() < until) await new Promise((next) => setTimeout(next, 20));
  for (const p of alive()) {
    try {
      // Only while it is still one of the browser's (a number can be reused).
      if (/MiniBrowser|WebKit/.test(fs.readFileSync(`/proc/${p}/cmdline`, "utf8"))) process.kill(p, "SIGKILL");
    } catch {}
  }
}

function isZombie(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] === "Z";
  } catch {
    return true;
  }
}

// WebKitGTK cannot be told that a host name is 127.0.0.1; its requests go
// through this proxy instead, which passes those of `host` (and of
// 127.0.0.1 itself, should the browser send them too) on to the same port
// of 127.0.0.1 and refuses every other host: nothing leaves the machine.
// For the hosts it passes it stands in for the name's lookup only and adds
// no answers of its own.
// Resolves to { url, close }.
function hostProxy(host) {
  const proxy = http.createServer((req, res) => {
    let target;
    try {
      target = new URL(req.url);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (![host, "127.0.0.1", "localhost"].includes(target.hostname)) {
      res.writeHead(502).end();
      return;
    }
    const out = http.request(
      {
        host: "127.0.0.1",
        port: target.port || 80,
        path: target.pathname + target.search,
        method: req.method,
        headers: req.headers,
      },
      (answer) => {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
      },
    );
    // A server that cannot be reached or drops the connection is what the
    // browser would have met without the proxy: the connection ends.
    out.on("error", () => res.destroy());
    req.pipe(out);
  });
  return new Promise((resolve, reject) => {
    proxy.once("error", reject);
    proxy.listen(0, "127.0.0.1", () =>
      resolve({
        url: `http://127.0.0.1:${proxy.address().port}`,
        close: () =>
          new Promise((done) => {
            proxy.closeAllConnections();
            proxy.close(done);
          }),
      }),
    );
  });
}

// Stops a process that this module started, and waits until it is gone.
function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((done) => {
    const kill = setTimeout(() => child.kill("SIGKILL"), 10000);
    child.once("exit", () => {
      clearTimeout(kill);
      done();
    });
    child.kill();
  });
}

// Starts the browser; resolves to { browser, close } as harness.launch.
// `require` loads selenium-webdriver from the tests' modules; `preload(url,
// script)` asks the tests' server of `url` to run `script` first in the next
// page that it serves for a navigation, and says whether it will.
export async function launchWebKit({ require, profile, preload, plainHost }) {
  const { Builder, By, Capabilities } = require("selenium-webdriver");
  const home = (name) => {
    const d = path.join(profile, name);
    fs.mkdirSync(d, { recursive: true });
    return d;
  };
  const xvfb = await startXvfb(profile);
  const proxy = await hostProxy(plainHost);
  const env = {
    ...process.env,
    DISPLAY: xvfb.display,
    GDK_BACKEND: "x11",
    // No accessibility bus to look for, and nothing written into the home
    // folder of whoever runs the tests.
    NO_AT_BRIDGE: "1",
    MESA_SHADER_CACHE_DISABLE: "true",
    HOME: home("home"),
    XDG_CACHE_HOME: home("cache"),
    XDG_CONFIG_HOME: home("config"),
    XDG_DATA_HOME: home("data"),
    VM_BROWSER_LOG: path.join(profile, "browser.log"),
  };
  let driverProcess = null,
    driver = null;
  try {
    const server = await startDriver(env, profile);
    driverProcess = server.process;
    const caps = new Capabilities({
      browserName: "MiniBrowser",
      // Through a shell, for the browser's own messages to go to a file: the
      // driver drops them.
      "webkitgtk:browserOptions": {
        binary: "/bin/sh",
        args: [
          "-c",
          'exec "$0" "$@" >>"$VM_BROWSER_LOG" 2>&1',
          kMiniBrowser,
          "--automation",
          // A page left is gone, not kept running in the history.
          "--enable-page-cache=false",
          // The canvas in memory: the GPU under Xvfb is Mesa's software
          // one, through which every look of the tests at the picture
          // (getImageData) would be read back, at twice the suite's time.
          "--enable-2d-canvas-acceleration=false",
          `--proxy=${proxy.url}`,
          "--ignore-host=127.0.0.1,localhost",
        ],
      },
    });
    driver = await new Builder().usingServer(server.url).withCapabilities(caps).build();
    await driver.manage().setTimeouts({ script: 120000, pageLoad: 120000 });
  } catch (e) {
    if (driverProcess) await stop(driverProcess);
    await stop(xvfb.process);
    await proxy.close();
    throw e;
  }
  const session = new Session(driver, By, preload);
  session.log = env.VM_BROWSER_LOG;
  session.home = await driver.getWindowHandle();
  session.current = session.home;
  const browser = new Browser(session);
  const close = async () => {
    // The browser's processes (MiniBrowser, its web and network processes)
    // are the driver's children: the profile is theirs until they end.
    const browserProcesses = descendants(driverProcess.pid);
    try {
      await driver.quit();
    } finally {
      await stop(driverProcess);
      await ended(browserProcesses);
      await stop(xvfb.process);
      await proxy.close();
    }
  };
  return { browser, close };
}

// The one session: every command runs alone, in the window of its page.
class Session {
  constructor(driver, By, preload) {
    this.driver = driver;
    this.By = By;
    this.preload = preload;
    this.queue = Promise.resolve();
    // Windows of closed pages, on about:blank, for the next pages: closing a
    // window now and then takes the web process down with it, and WebDriver
    // then ends the whole session.
    this.spare = [];
    this.chrome = null; // the window's own bars: outer size less the page's
  }

  // Runs `fn(driver)` with `handle`'s window current, after every command
  // before it.
  run(handle, fn) {
    const next = this.queue
      .then(async () => {
        if (handle && this.current !== handle) {
          await this.driver.switchTo().window(handle);
          this.current = handle;
        }
        return fn(this.driver);
      })
      .catch((e) => {
        // The browser went away: what it said last is the likeliest reason.
        if (e.name === "NoSuchSessionError" && this.log) {
          const said = fs.existsSync(this.log) ? fs.readFileSync(this.log, "utf8").slice(-4000) : "";
          e.message += `\nthe browser's last messages:\n${said || "(none)"}`;
        }
        throw e;
      });
    this.queue = next.catch(() => {});
    return next;
  }
}

class Browser {
  constructor(session) {
    this.session = session;
    this.vmName = "webkit";
    this.pages = new Set();
  }

  async newPage() {
    const session = this.session;
    const handle = await session.run(null, async (d) => {
      const spare = session.spare.pop();
      if (spare) {
        await d.switchTo().window(spare);
        session.current = spare;
      } else {
        await d.switchTo().newWindow("window");
        session.current = await d.getWindowHandle();
      }
      return session.current;
    });
    const page = new Page(this, handle);
    this.pages.add(page);
    return page;
  }

  async createBrowserContext() {
    return new Context(this);
  }

  async pagesOpen() {
    return [...this.pages];
  }
}

class Context {
  constructor(browser) {
    this.root = browser;
    this.vmName = browser.vmName;
    this.pages = new Set();
  }

  async newPage() {
    const page = await this.root.newPage();
    page.owner = this;
    this.pages.add(page);
    return page;
  }

  async close() {
    for (const page of [...this.pages]) await page.close();
  }
}

// Source of a function or expression, as the body of a WebDriver script
// that runs it on `arguments` and hands back its value with the page's
// errors since the command before.
function script(fn) {
  const call = typeof fn === "function" ? `(${fn}).apply(null, args)` : `(${fn})`;
  return `const args = arguments;
    const drain = () => (window.vmWebKitErrors ? window.vmWebKitErrors.splice(0) : []);
    return Promise.resolve().then(function () { return ${call}; })
      .then((value) => ({ value, errors: drain() }),
            (e) => ({ thrown: String((e && e.stack) || e), message: String((e && e.message) || e), errors: drain() }));`;
}

// The same, waiting in the page until `fn` gives a true value or `sliceMs`
// passes ({ waiting: true } then), looking every `polling` ms or frame.
function waitScript(fn, polling, sliceMs) {
  return `const args = arguments;
    const drain = () => (window.vmWebKitErrors ? window.vmWebKitErrors.splice(0) : []);
    const until = performance.now() + ${sliceMs};
    const later = ${polling === "raf" ? "requestAnimationFrame" : `(f) => setTimeout(f, ${Number(polling) || 100})`};
    return new Promise((resolve) => {
      const look = () => {
        Promise.resolve().then(function () { return (${fn}).apply(null, args); }).then((value) => {
          if (value) resolve({ value, errors: drain() });
          else if (performance.now() > until) resolve({ waiting: true, errors: drain() });
          else later(look);
        }, (e) => resolve({ thrown: String((e && e.stack) || e), message: String((e && e.message) || e), errors: drain() }));
      };
      look();
    });`;
}

class Page {
  constructor(browser, handle) {
    this.root = browser;
    this.session = browser.session;
    this.handle = handle;
    this.preloads = [];
    this.listeners = { pageerror: [], console: [] };
    this.closed = false;
  }

  browser() {
    return this.root;
  }

  on(event, handler) {
    (this.listeners[event] || (this.listeners[event] = [])).push(handler);
    return this;
  }

  // The page's errors go to the listeners as puppeteer's would.
  deliver(errors) {
    for (const [kind, text] of errors || []) {
      if (kind === "pageerror") for (const f of this.listeners.pageerror) f(new Error(text));
      else for (const f of this.listeners.console) f({ type: () => "error", text: () => text });
    }
  }

  async exec(source, args) {
    const r = await this.session.run(this.handle, (d) => d.executeScript(source, ...args));
    if (r === null || typeof r !== "object") return r;
    this.deliver(r.errors);
    if (r.thrown !== undefined) {
      const e = new Error(`in the page: ${r.message}`);
      e.stack = r.thrown;
      throw e;
    }
    return r;
  }

  async evaluate(fn, ...args) {
    return (await this.exec(script(fn), args)).value;
  }

  async evaluateOnNewDocument(fn, ...args) {
    this.preloads.push(`(${fn}).apply(null, ${JSON.stringify(args)});`);
  }

  async waitForFunction(fn, options = {}, ...args) {
    const timeout = options.timeout ?? 30000;
    const until = timeout > 0 ? Date.now() + timeout : Infinity;
    for (;;) {
      const slice = Math.max(1, Math.min(2000, until - Date.now()));
      const r = await this.exec(waitScript(fn, options.polling ?? "raf", slice), args);
      if (!r.waiting) return { jsonValue: async () => r.value, dispose: async () => {} };
      if (Date.now() >= until) throw new Error(`waitForFunction: not within ${timeout} ms: ${fn}`);
    }
  }

  async waitForSelector(selector, { visible = false, timeout = 30000 } = {}) {
    await this.waitForFunction(
      (sel, visible) => {
        const e = document.querySelector(sel);
        if (!e) return false;
        if (!visible) return true;
        const box = e.getBoundingClientRect();
        return box.width > 0 && box.height > 0 && getComputedStyle(e).visibility !== "hidden";
      },
      { polling: 50, timeout },
      selector,
      visible,
    );
    return this.$(selector);
  }

  async $eval(selector, fn, ...args) {
    const source = `const e = document.querySelector(${JSON.stringify(selector)});
      if (!e) throw new Error("no element matches ${selector.replace(/["\\]/g, "")}");
      return (${fn}).apply(null, [e, ...args_]);`;
    return this.evaluate(`(function (...args_) { ${source} }).apply(null, args)`, ...args);
  }

  async $(selector) {
    const present = await this.evaluate((s) => document.querySelector(s) !== null, selector);
    return present ? new Element(this, selector) : null;
  }

  async click(selector) {
    await new Element(this, selector).click();
  }

  async focus(selector) {
    await this.$eval(selector, (e) => e.focus());
  }

  async bringToFront() {
    await this.session.run(this.handle, () => {});
  }

  // A navigation: the page's scripts first where its server can put them
  // in; where it cannot (another server, or none while the service worker
  // answers), right after the load, with window.vmPreloadedLate set.
  async navigate(go, url) {
    const first = [`(${collectErrors})();`, ...this.preloads].join("\n");
    const { preload } = this.session;
    let served = false;
    // The document that goes is marked: the wait below is for a new one,
    // loaded (the navigation's answer has come before that now and then).
    await this.evaluate(() => (window.vmLeaving = true));
    await this.session.run(this.handle, async (d) => {
      served = preload(url, first);
      try {
        await go(d);
      } finally {
        // Not left for a navigation that the page makes itself.
        preload(url, null);
      }
    });
    await this.waitForFunction(() => !window.vmLeaving && document.readyState === "complete", {
      polling: 20,
      timeout: 120000,
    });
    if (!served || !(await this.evaluate(() => !!window.vmWebKitErrors))) {
      await this.evaluate(`(function () { window.vmPreloadedLate = true; ${first} })()`);
    }
  }

  async goto(url) {
    await this.navigate((d) => d.get(url), url);
  }

  async reload() {
    const url = await this.evaluate(() => location.href);
    await this.navigate((d) => d.navigate().refresh(), url);
  }

  async url() {
    return this.evaluate(() => location.href);
  }

  // The window is sized so that its page gets `width` x `height`; the
  // window's own bars are measured once.
  async setViewport({ width, height, deviceScaleFactor = 1 }) {
    if (deviceScaleFactor !== 1) throw new Error("WebKitGTK: no device scale factor through WebDriver");
    if (!this.session.chrome) {
      this.session.chrome = await this.evaluate(() => [outerWidth - innerWidth, outerHeight - innerHeight]);
    }
    const [dw, dh] = this.session.chrome;
    await this.session.run(this.handle, (d) =>
      d
        .manage()
        .window()
        .setRect({ width: width + dw, height: height + dh }),
    );
    await this.waitForFunction(
      (w, h) => innerWidth === w && innerHeight === h,
      { polling: 20, timeout: 10000 },
      width,
      height,
    );
  }

  // The view as it is shown (a shot of one element is not taken: WebKit's
  // leaves out the top rows of a canvas).
  async screenshot(options = {}) {
    if (options.clip) throw new Error("WebKit: a shot of the whole view only");
    const b64 = await this.session.run(this.handle, (d) => d.takeScreenshot());
    return Buffer.from(b64, "base64");
  }

  async setJavaScriptEnabled() {
    throw new Error("WebKitGTK: scripting cannot be turned off for one page through WebDriver");
  }

  // Each key of `keys` (KeyboardEvent.key values) pressed and let go, in
  // one WebDriver action.
  async vmKeys(keys) {
    await this.session.run(this.handle, async (d) => {
      let a = d.actions({ async: true });
      for (const key of keys) {
        const k = kKeys[key] ?? key;
        a = a.keyDown(k).keyUp(k);
      }
      await a.perform();
    });
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    this.root.pages.delete(this);
    if (this.owner) this.owner.pages.delete(this);
    await this.session.run(this.handle, (d) => d.get("about:blank"));
    this.session.spare.push(this.handle);
  }
}

class Element {
  constructor(page, selector) {
    this.page = page;
    this.selector = selector;
  }

  find(d) {
    return d.findElement(this.page.session.By.css(this.selector));
  }

  async uploadFile(...files) {
    await this.page.session.run(this.page.handle, async (d) => (await this.find(d)).sendKeys(files.join("\n")));
    // What the upload set off in the page has its errors read back.
    await this.page.evaluate(() => true);
  }

  async click() {
    await this.page.session.run(this.page.handle, async (d) => (await this.find(d)).click());
  }
}
