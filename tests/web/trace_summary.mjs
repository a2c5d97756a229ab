// Where a Chromium trace's page spent its main thread's time (for bench.mjs): the time of the
// thread's outermost events (`total`), the processor time they took (`cpu`: on a machine
// busy with other work too, time spent waiting for a processor is in the first, not in this),
// and the events with the most time of their own (their length less that of the events inside
// them).
export function mainThreadSummary(trace, top = 15) {
    const events = JSON.parse(trace.toString()).traceEvents;
    const mains = new Set(events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain')
                                .map((e) => e.pid + ':' + e.tid));
    const byThread = new Map();
    for (const e of events) {
        const key = e.pid + ':' + e.tid;
        if (!mains.has(key) || e.ph !== 'X' || !e.dur) continue;
        if (!byThread.has(key)) byThread.set(key, []);
        byThread.get(key).push(e);
    }
    // The page's thread is the busiest renderer's.
    let list = [], busiest = -1;
    for (const l of byThread.values()) {
        const sum = l.reduce((s, e) => s + e.dur, 0);
        if (sum > busiest) { busiest = sum; list = l; }
    }
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const own = new Map();
    const open = [];  // the events the current one lies in, the innermost last
    let outermost = 0, cpu = 0;
    const close = (n) => own.set(n.name, (own.get(n.name) || 0) + n.dur - n.inner);
    for (const e of list) {
        while (open.length && open[open.length - 1].end <= e.ts) close(open.pop());
        const name = e.name + (e.name === 'FunctionCall' && e.args && e.args.data ? ' ' + (e.args.data.functionName || '') : '');
        if (open.length) open[open.length - 1].inner += e.dur;
        else {
            outermost += e.dur;
            cpu += e.tdur || 0;
        }
        open.push({name, end: e.ts + e.dur, dur: e.dur, inner: 0});
    }
    while (open.length) close(open.pop());
    const rows = [...own.entries()].sort((a, b) => b[1] - a[1]).slice(0, top)
        .map(([k, v]) => `${(v / 1000).toFixed(0).padStart(6)} ms ${(100 * v / Math.max(1, outermost)).toFixed(1).padStart(5)}%  ${k}`);
    return {total: outermost / 1000, cpu: cpu / 1000, rows};
}
