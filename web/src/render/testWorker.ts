// A worker for tests that records what the page sends it; the test answers for it.
export class FakeWorker<Request, Reply> {
  sent: Request[] = [];
  terminated = false;
  onmessage: ((e: MessageEvent<Reply>) => void) | null = null;
  onerror: ((e: ErrorEvent) => void) | null = null;
  postMessage(m: Request) {
    this.sent.push(m);
  }
  terminate() {
    this.terminated = true;
  }
  reply(m: Reply) {
    this.onmessage?.({ data: m } as MessageEvent<Reply>);
  }
}
