// A file the readers decline with a sentence of their own for the user, as
// opposed to a failure whose message is wrapped in "could not be read".
export class ReadRefusal extends Error {
  override name = "ReadRefusal";
}

export function isReadRefusal(e: unknown): e is Error {
  return e instanceof ReadRefusal || (e instanceof Error && e.name === "ReadRefusal");
}
