// Picture files the user picks in the page's file chooser or drops on it.

const imageName = /\.(png|jpe?g|gif|webp)$/i;

export function imageFiles(list: FileList | readonly File[] | null | undefined): File[] {
  return [...(list ?? [])].filter((f) => f.type.startsWith("image/") || imageName.test(f.name));
}

export function pickImageFiles(multiple: boolean): Promise<File[]> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = "image/png,image/jpeg,image/gif,image/webp";
    input.multiple = multiple;
    input.onchange = () => resolve(imageFiles(input.files));
    input.click();
  });
}
