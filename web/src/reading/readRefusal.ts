// A file the readers decline with a sentence of their own for the user, as
// opposed to a library's failure, which the failure table words. The detail
// says what exactly was wrong, for a problem report.
export class ReadRefusal extends Error {
  override name = "ReadRefusal";

  constructor(
    message: string,
    readonly detail?: string,
  ) {
    super(message);
  }
}

export function isReadRefusal(e: unknown): e is Error & { detail?: string } {
  return e instanceof ReadRefusal || (e instanceof Error && e.name === "ReadRefusal");
}
